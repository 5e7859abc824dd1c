// Parses the user-dictionary file: word, answer and an optional result per line, with escapes.
#include "tools/tppcat/user_dictionary_file.h"

#include <cstdlib>
#include <vector>

#include "tools/tppcat/tool_error.h"

namespace {

// Turns tab-separated lines into a map from word to answer and result, stopping at the first bad
// line with a ToolError that names it. Each line is split at its raw tabs first and unescaped
// field by field afterwards, so a tab written as \t stays inside its field. The helpers report
// trouble through a string or a bool, and ParseUserDictionary adds the file name and line number.
// Nothing is returned from a file with an error in it.
std::vector<std::string> SplitTabs(const std::string &line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Resolves the escapes of one field; an empty error means success.
std::string Unescape(const std::string &field, std::string &error) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out.push_back(field[i]);
            continue;
        }
        // Steps onto the character after the backslash; the switch then reads it, so the end has
        // to be ruled out first.
        if (++i == field.size()) {
            error = "a backslash ends the field (write \\\\ for a backslash)";
            return out;
        }
        switch (field[i]) {
            case 't': out.push_back('\t'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 'e': out.push_back('\x1b'); break;
            case '\\': out.push_back('\\'); break;
            case 'x': {
                // A digit missing at the end of the field counts as -1, the same as a wrong one.
                // For \x1b the digits 1 and 11 give 1 * 16 + 11 = 27.
                int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
                int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    error = "\\x needs two hexadecimal digits";
                    return out;
                }
                out.push_back(static_cast<char>(high * 16 + low));
                // Leaves i on the second digit; the loop's own step moves past it.
                i += 2;
                break;
            }
            default:
                error = std::string("unknown escape \\") + field[i];
                return out;
        }
    }
    return out;
}

bool ParseResult(const std::string &field, int32_t &result) {
    if (field == "found") return result = 1, true;
    if (field == "not-found") return result = -1, true;
    if (field == "stop") return result = 0, true;
    // strtol would read an empty field as 0 with end at the terminator, which would pass for a
    // stop.
    if (field.empty()) return false;
    char *end = nullptr;
    long value = std::strtol(field.c_str(), &end, 10);
    // Text left after the number, as in "12a", fails here. The range test matters where long is
    // wider than 32 bits.
    if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    result = static_cast<int32_t>(value);
    return true;
}

// The length rules of the answers with a control prefix (the module strips 2 + 2 or 3 + 3 bytes).
std::string CheckAnswer(const std::string &answer) {
    // The limit comes from 767 + 256 + 1 = 1024, the whole answer buffer.
    if (answer.size() > kLongestAnswer)
        return "the answer is longer than " + std::to_string(kLongestAnswer) + " bytes";
    if (!answer.empty() && answer[0] == '\x10' && answer.size() < 4)
        return "an answer that begins with \\x10 needs 2 prefix and 2 suffix bytes around its text";
    if (!answer.empty() && answer[0] == '\x11' && answer.size() < 6)
        return "an answer that begins with \\x11 needs 3 prefix and 3 suffix bytes around its text";
    return "";
}

}  // namespace

UserDictionary ParseUserDictionary(const std::string &text, const std::string &fileName) {
    UserDictionary dictionary;
    // Remembers where each word was given, so a duplicate can be reported with its earlier line.
    std::map<std::string, size_t> lineOf;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then passes the size
        // and the loop ends.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so that errors show the line an
        // editor shows.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;

        // Always throws, and the code below depends on it: fields[1] is read only because a single
        // field has already failed.
        auto fail = [&](const std::string &reason) {
            throw ToolError(kExitInput, fileName + ":" + std::to_string(lineNumber) + ": " + reason);
        };
        std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() < 2) fail("no tab between the word and its answer");
        if (fields.size() > 3) fail("more than three tab-separated fields (word, answer, result)");
        std::string error;
        std::string word = Unescape(fields[0], error);
        if (!error.empty()) fail("word: " + error);
        if (word.empty()) fail("the word is empty");
        if (word.find('\0') != std::string::npos) fail("the word holds a NUL byte");
        DictionaryEntry entry;
        entry.answer = Unescape(fields[1], error);
        if (!error.empty()) fail("answer: " + error);
        // With two fields the result keeps its default of 1. An empty third field is an error, not
        // the default.
        if (fields.size() == 3 && !ParseResult(fields[2], entry.result))
            fail("result \"" + fields[2] + "\" is not a number, found, not-found or stop");
        // Only a hit writes its answer, so answers of other results are not held to the length and
        // prefix rules.
        if (entry.result == 1) {
            std::string problem = CheckAnswer(entry.answer);
            if (!problem.empty()) fail(problem);
        }
        // Words are compared after unescaping, so "a" and "\x61" count as the same word.
        auto earlier = lineOf.find(word);
        if (earlier != lineOf.end()) fail("the word is already given on line " + std::to_string(earlier->second));
        lineOf[word] = lineNumber;
        dictionary[word] = entry;
    }
    return dictionary;
}
