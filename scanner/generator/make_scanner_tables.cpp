// make_scanner_tables: reads scanner/scanner.l and writes the tables the matchers beside flex's
// automaton use: the byte classes W, P, Q and SP as the rules file defines them, and the numbers
// of the rules named by their actions, so that neither is written a second time in C++.
// Usage: make_scanner_tables scanner.l OUTPUT.h
#include <bitset>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ByteSet = std::bitset<256>;

// The definitions section: NAME, blanks, pattern, one a line.
std::map<std::string, std::string> Definitions(const std::string &definitions) {
    std::map<std::string, std::string> found;
    std::istringstream lines(definitions);
    for (std::string line; std::getline(lines, line);) {
        size_t nameEnd = line.find_first_of(" \t");
        if (line.empty() || !std::isupper(static_cast<unsigned char>(line[0])) || nameEnd == std::string::npos)
            continue;
        size_t pattern = line.find_first_not_of(" \t", nameEnd);
        if (pattern != std::string::npos) found[line.substr(0, nameEnd)] = line.substr(pattern);
    }
    return found;
}

// One byte of a bracket expression at p: a plain byte or an escape (\xHH, \n, \r, \t, \\ ...).
unsigned ClassByte(const std::string &s, size_t &p) {
    if (p >= s.size()) throw std::runtime_error("a class ends early: " + s);
    if (s[p] != '\\') return static_cast<unsigned char>(s[p++]);
    if (p + 1 >= s.size()) throw std::runtime_error("an escape ends early: " + s);
    char escaped = s[p + 1];
    p += 2;
    if (escaped == 'x') {
        unsigned value = static_cast<unsigned>(std::stoul(s.substr(p, 2), nullptr, 16));
        p += 2;
        return value;
    }
    return escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : static_cast<unsigned char>(escaped);
}

// A bracket expression [...] at p, with ranges and a leading ^.
ByteSet Bracket(const std::string &s, size_t &p) {
    if (p >= s.size() || s[p] != '[') throw std::runtime_error("a class expected in " + s);
    ++p;
    bool negated = p < s.size() && s[p] == '^';
    if (negated) ++p;
    ByteSet set;
    while (p < s.size() && s[p] != ']') {
        unsigned first = ClassByte(s, p), last = first;
        if (p + 1 < s.size() && s[p] == '-' && s[p + 1] != ']') {
            ++p;
            last = ClassByte(s, p);
        }
        for (unsigned c = first; c <= last; ++c) set.set(c);
    }
    if (p >= s.size()) throw std::runtime_error("a class without its ]: " + s);
    ++p;
    return negated ? ~set : set;
}

// A definition that is a class, or classes joined by flex's {-} and {+}.
ByteSet ClassDefinition(const std::map<std::string, std::string> &definitions, const std::string &name) {
    auto found = definitions.find(name);
    if (found == definitions.end()) throw std::runtime_error("no definition of " + name);
    const std::string &pattern = found->second;
    size_t p = 0;
    ByteSet set = Bracket(pattern, p);
    while (p < pattern.size()) {
        std::string op = pattern.substr(p, 3);
        p += 3;
        if (op == "{-}")
            set &= ~Bracket(pattern, p);
        else if (op == "{+}")
            set |= Bracket(pattern, p);
        else
            throw std::runtime_error(name + " is not a class: " + pattern);
    }
    return set;
}

struct Rule {
    int number;          // flex's action number: the rule's place in the rules section
    std::string action;  // the first member the action calls
};

// The rules section's rules, one a line, in order; each line's comment opens with its number,
// which must be the rule's place. <<EOF>> rules are no numbered rules.
std::vector<Rule> Rules(const std::string &section) {
    std::vector<Rule> rules;
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '<' || line.find("<<EOF>>") != std::string::npos) continue;
        size_t comment = line.rfind("/* ");
        if (comment == std::string::npos) throw std::runtime_error("a rule without its number: " + line);
        int number = std::stoi(line.substr(comment + 3));
        if (number != static_cast<int>(rules.size()) + 1)
            throw std::runtime_error("rule " + std::to_string(rules.size() + 1) + " is numbered " +
                                     std::to_string(number) + " in its comment: " + line);
        size_t open = line.find("{ ", line.find('>'));
        size_t at = line.find_first_not_of(" ", open + 1);
        for (const char *wrapper : {"MAY_RETURN(", "return "})
            if (line.compare(at, std::string(wrapper).size(), wrapper) == 0) at += std::string(wrapper).size();
        size_t end = line.find_first_of("(;", at);
        rules.push_back({number, line.substr(at, end - at)});
    }
    return rules;
}

std::string Read(const char *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Header(const std::string &rulesFile) {
    size_t first = rulesFile.find("\n%%\n");
    size_t second = first == std::string::npos ? first : rulesFile.find("\n%%\n", first + 4);
    if (second == std::string::npos) throw std::runtime_error("no rules section between two %% lines");
    auto definitions = Definitions(rulesFile.substr(0, first));
    const ByteSet word = ClassDefinition(definitions, "W"), punct = ClassDefinition(definitions, "P");
    const ByteSet closing = ClassDefinition(definitions, "Q"), space = ClassDefinition(definitions, "SP");

    std::ostringstream out;
    out << "// Generated by make_scanner_tables from scanner/scanner.l: do not edit.\n#pragma once\n\n"
           "#include <cstdint>\n\n"
           "// The byte classes of the rules file's definitions, a bit each.\n"
           "enum ByteClassBit : uint8_t { kClassW = 1, kClassP = 2, kClassQ = 4, kClassSP = 8 };\n"
           "inline constexpr uint8_t kByteClassBits[256] = {";
    for (unsigned c = 0; c < 256; ++c) {
        unsigned bits = (word[c] ? 1 : 0) | (punct[c] ? 2 : 0) | (closing[c] ? 4 : 0) | (space[c] ? 8 : 0);
        out << (c % 32 == 0 ? "\n    " : "") << bits << ",";
    }
    out << "\n};\n\n// The numbers of the rules (flex's action numbers) whose action no other rule shares, by\n"
           "// the member the action calls.\n";
    std::vector<Rule> rules = Rules(rulesFile.substr(first + 4, second - first - 4));
    std::map<std::string, int> uses;
    for (const Rule &rule : rules) ++uses[rule.action];
    auto isName = [](const std::string &name) {
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
        for (char c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) return false;
        return true;
    };
    for (const Rule &rule : rules)
        if (uses[rule.action] == 1 && isName(rule.action))
            out << "constexpr int kRule" << rule.action << " = " << rule.number << ";\n";
    out << "constexpr int kRuleCount = " << rules.size() << ";\n";
    return out.str();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_scanner_tables scanner.l OUTPUT.h\n");
        return 2;
    }
    try {
        std::string header = Header(Read(argv[1]));
        std::string temporary = std::string(argv[2]) + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary);
            out << header;
            if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
        }
        if (std::rename(temporary.c_str(), argv[2]) != 0)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "make_scanner_tables: %s: %s\n", argv[1], failure.what());
        return 1;
    }
    return 0;
}
