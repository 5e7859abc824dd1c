// tppcat: shows what the module makes of a text, message by message, as an engine receives it.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "tools/tppcat/charset.h"
#include "tools/tppcat/host.h"
#include "tools/tppcat/html_page.h"
#include "tools/tppcat/module_loader.h"
#include "tools/tppcat/render.h"
#include "tools/tppcat/session.h"
#include "tools/tppcat/tool_error.h"
#include "tools/tppcat/user_dictionary_file.h"

namespace {

const char kToolVersion[] = "tppcat " TPPCAT_VERSION;

const char kFooter[] = R"(Input is passed to the module as it is, in Windows-1252; "-" or no FILE reads standard input.
Each FILE is one text: the module is asked for messages until it reports the end of the text.

Output for a person: each message with its length, its text (code page 437 shown in UTF-8,
control bytes as <DC1>, <SI>, <LF>, ...), its in-band sequences and its events with their
positions (@n counts from the message's first event, as buffer 1 does) and their raw source and
output positions. --json writes one object per message for scripts; --html OUT.html writes a
page to look at in a browser instead.

User dictionary: one entry a line, WORD<TAB>ANSWER[<TAB>RESULT]; "#" starts a comment line.
Escapes in WORD and ANSWER: \t \n \r \e (ESC) \\ \xHH. An answer "\x10/word\x10/" (0x10, a byte,
the text, two bytes) puts the text in spell mode 1; "\x11/+word\x11/+" (0x11, two bytes with "+"
second, the text, three bytes) in spell mode 2, any other second byte mode 3. RESULT is found (the
default, 1), not-found (-1), stop (0) or a number: what the callback returns for the word.

Exit status: 0 success, 2 bad option, 3 input, dictionary, conversion or page error, 4 library cannot be
loaded, lacks an export or refuses to open or a command, 5 the module gave an answer it never should.)";

struct Options {
    std::vector<std::string> inputs;
    bool json = false, utf8 = false, stats = false, trace = false, version = false, stall = false;
    std::string readMode, mask, userDictionary, library, html;
    size_t piece = 0;
};

std::string ReadStream(FILE *file, const std::string &name) {
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    if (std::ferror(file)) throw ToolError(kExitInput, name + ": cannot read: " + std::strerror(errno));
    return bytes;
}

std::string ReadFile(const std::string &path) {
    if (path == "-") return ReadStream(stdin, "standard input");
    errno = 0;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) throw ToolError(kExitInput, path + ": cannot open: " + std::strerror(errno));
    std::unique_ptr<FILE, int (*)(FILE *)> closer(file, std::fclose);
    return ReadStream(file, path);
}

std::string InputName(const std::string &path) { return path == "-" ? "standard input" : path; }

// UTF-8 to Windows-1252 for --utf8: every character that has no byte is reported, then it fails.
std::string ConvertUtf8(const std::string &bytes, const std::string &name) {
    std::vector<ConversionProblem> problems;
    std::string converted = Utf8ToWindows1252(bytes, problems);
    if (problems.empty()) return converted;
    const size_t shown = 20;
    for (size_t i = 0; i < problems.size() && i < shown; ++i)
        std::fprintf(stderr, "tppcat: %s:%zu:%zu: %s\n", name.c_str(), problems[i].line, problems[i].column,
                     problems[i].what.c_str());
    std::string more = problems.size() > shown ? ", " + std::to_string(problems.size() - shown) + " not shown" : "";
    throw ToolError(kExitInput, name + ": " + std::to_string(problems.size()) +
                                    (problems.size() == 1 ? " character" : " characters") +
                                    " cannot be converted to Windows-1252" + more);
}

uint32_t ParseMask(const std::string &text) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char *digits = text.c_str() + (hex ? 2 : 0);
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    bool leadingDigit = hex ? std::isxdigit(static_cast<unsigned char>(*digits)) : std::isdigit(static_cast<unsigned char>(*digits));
    bool wellFormed = leadingDigit && *end == '\0' && errno == 0;
    if (!wellFormed || value > 0xFFFFFFFFull)
        throw ToolError(kExitUsage, "--mask: \"" + text + "\" is not a number from 0 to 4294967295 (decimal or 0x hexadecimal)");
    return static_cast<uint32_t>(value);
}

void PrepareStreams() {
#if defined(_WIN32)
    // Bytes pass unchanged: no CR LF translation, and Ctrl-Z does not end the input.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) SetConsoleOutputCP(CP_UTF8);
#endif
}

void PrintStats(const SessionStats &stats, const Host &host) {
    double megabytes = stats.inputBytes / 1e6;
    double rate = stats.seconds > 0 ? megabytes / stats.seconds : 0;
    std::fprintf(stderr, "stats: %zu %s, %zu messages, %zu events\n", stats.texts, stats.texts == 1 ? "text" : "texts",
                 stats.messages, stats.events);
    std::fprintf(stderr, "stats: %zu input bytes in %.6f s of stdGetMessage: %.2f MB/s\n", stats.inputBytes,
                 stats.seconds, rate);
    std::fprintf(stderr, "stats: peak %zu bytes live in the module's allocations\n", host.PeakLiveBytes());
    if (stats.undeliveredEvents > 0)
        std::fprintf(stderr, "stats: %zu event records taken from newEvent were never delivered\n",
                     stats.undeliveredEvents);
}

int Run(const Options &options) {
    std::string library = options.library.empty() ? DefaultLibraryPath() : options.library;
    if (options.version) {
        std::printf("%s\n", kToolVersion);
        std::fflush(stdout);
        ModuleExports module = LoadModule(library);
        std::printf("module %s:\n%s", library.c_str(), module.vers());
        return kExitOk;
    }

    // Everything that can be checked without the module is checked before it is loaded.
    std::unique_ptr<UserDictionary> dictionary;
    if (!options.userDictionary.empty()) {
        std::string text = ReadFile(options.userDictionary);
        if (options.utf8) text = ConvertUtf8(text, options.userDictionary);
        dictionary.reset(new UserDictionary(ParseUserDictionary(text, options.userDictionary)));
    }
    SessionSettings settings;
    settings.readMode = options.readMode;
    if (!options.mask.empty()) {
        settings.setMask = true;
        settings.mask = ParseMask(options.mask);
    }
    std::vector<std::string> inputs = options.inputs;
    if (inputs.empty()) inputs.push_back("-");
    std::vector<std::string> texts;
    for (const std::string &input : inputs) {
        std::string bytes = ReadFile(input);
        texts.push_back(options.utf8 ? ConvertUtf8(bytes, InputName(input)) : bytes);
    }

    std::unique_ptr<FILE, int (*)(FILE *)> htmlFile(nullptr, std::fclose);
    if (!options.html.empty()) {
        htmlFile.reset(std::fopen(options.html.c_str(), "wb"));
        if (!htmlFile) throw ToolError(kExitInput, options.html + ": cannot write: " + std::strerror(errno));
    }
    HtmlPage page(options.readMode.empty() ? "sentence (default)" : options.readMode,
                  options.mask.empty() ? "0xfff9 (default)" : options.mask);

    ModuleExports module = LoadModule(library);
    ReaderOptions reader{options.piece, options.stall};
    Host host(reader, dictionary.get(), options.trace ? stderr : nullptr);
    Session session(module, host);
    session.Open(settings);
    Renderer renderer(stdout, options.json);
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string name = InputName(inputs[i]);
        htmlFile ? page.BeginText(name, texts[i]) : renderer.BeginText(name);
        size_t messages = 0;
        try {
            session.RunText(texts[i], [&](const Message &message) {
                htmlFile ? page.AddMessage(message) : renderer.WriteMessage(message);
                ++messages;
            });
        } catch (const ToolError &error) {
            std::fflush(stdout);
            throw ToolError(error.status, name + ": " + error.what());
        }
        if (!htmlFile) renderer.EndText(messages);
    }
    session.Close();
    if (htmlFile && !page.Write(htmlFile.get()))
        throw ToolError(kExitInput, options.html + ": cannot write: " + std::strerror(errno));
    std::fflush(stdout);
    if (options.stats) PrintStats(session.Stats(), host);
    return kExitOk;
}

}  // namespace

int main(int argc, char **argv) {
    PrepareStreams();
    Options options;
    CLI::App app{"Shows what the QUILLA60 module makes of a text: its messages, their text and events.", "tppcat"};
    app.footer(kFooter);
    app.allow_windows_style_options(false);  // "/path/to/file" is a file on every platform
    app.add_option("FILE", options.inputs, "Texts to read, each one text; - or none: standard input")
        ->type_name("");
    CLI::Option *json = app.add_flag("--json", options.json, "One JSON object per message, for scripts");
    app.add_option("--html", options.html, "Write one self-contained HTML page of the texts to OUT.html instead")
        ->type_name("OUT.html")
        ->excludes(json);
    app.add_flag("--utf8", options.utf8, "Convert the input and the dictionary from UTF-8 to Windows-1252 first");
    app.add_option("--readmode", options.readMode, "Read mode set before the first text: how messages are cut")
        ->check(CLI::IsMember({"spell", "word", "sentence", "terminator"}))
        ->type_name("MODE");
    app.add_option("--mask", options.mask, "Event mask (decimal or 0x hexadecimal); the module's default is 0xfff9")
        ->type_name("N");
    app.add_option("--userdict", options.userDictionary, "User dictionary: WORD<TAB>ANSWER[<TAB>RESULT] lines")
        ->type_name("FILE");
    app.add_option("--piece", options.piece, "Serve the input in pieces of N bytes")
        ->check(CLI::Range(size_t{1}, size_t{1} << 30))
        ->type_name("N");
    app.add_flag("--stall", options.stall, "Answer \"no text now\" once before every piece after the first");
    app.add_option("--lib", options.library, "The library to load (default: the one beside this program)")
        ->type_name("PATH");
    app.add_flag("--stats", options.stats, "Counts, speed and peak memory on standard error");
    app.add_flag("--trace", options.trace, "Every reader answer and dictionary question on standard error");
    app.add_flag("--version", options.version, "This program's version and the module's banner");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        std::cout << app.help() << std::flush;
        return kExitOk;
    } catch (const CLI::ParseError &error) {
        std::fprintf(stderr, "tppcat: %s (see tppcat --help)\n", error.what());
        return kExitUsage;
    }
    try {
        return Run(options);
    } catch (const ToolError &error) {
        std::fflush(stdout);
        std::fprintf(stderr, "tppcat: %s\n", error.what());
        return error.status;
    } catch (const std::exception &error) {
        std::fflush(stdout);
        std::fprintf(stderr, "tppcat: %s\n", error.what());
        return 1;
    }
}
