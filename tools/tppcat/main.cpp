// tppcat: shows what the module makes of a text, message by message, as an engine receives it.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "tools/tppcat/charset.h"
#include "tools/tppcat/file_identity.h"
#include "tools/tppcat/host.h"
#include "tools/tppcat/html_page.h"
#include "tools/tppcat/input_layer.h"
#include "tools/tppcat/message_output.h"
#include "tools/tppcat/module_loader.h"
#include "tools/tppcat/output_sink.h"
#include "tools/tppcat/progress.h"
#include "tools/tppcat/render.h"
#include "tools/tppcat/session.h"
#if defined(TPPCAT_SPEECH)
#include "tools/tppcat/speech_output.h"
#endif
#include "tools/tppcat/tool_error.h"
#include "tools/tppcat/user_dictionary_file.h"

namespace {

// Reads texts from files, standard input or -t, runs each through the speech module and writes the
// resulting messages as plain text, JSON, HTML or speech. main parses the options and turns
// exceptions into exit statuses; Run does the work. It refuses an output that is also an input,
// loads the dictionary and texts, builds the output form, then loads the module and opens a
// session. RunTexts hands each message to the form as it comes. The form writes to an OutputSink,
// which is committed only after the last text succeeded, so an error leaves the run uncommitted.
const char kToolVersion[] = "tppcat " TPPCAT_VERSION;

// Shown by --help after the options. It is a raw string, so that escapes such as \t and \x10
// appear as the user must type them. It repeats facts set elsewhere, such as exit statuses and
// dictionary syntax, and has to change with them.
const char kFooter[] = R"(Input goes to the module through the input layer: UTF-8, UTF-16 (with a byte-order mark) or
Windows-1252, detected unless --encoding names one, converted to Windows-1252 with characters
outside it transliterated; an SSML document (one that begins with <?xml or <speak, or with
--ssml) becomes the module's text and control tags. "-" or no FILE reads standard input. Each
FILE is one text: the module is asked for messages until it reports the end of the text. Event
positions (src) are byte offsets in the input as given, with line:column; a warning or an error
of the input names its line and column.

Output for a person: each message with its length, its text (code page 437 shown in UTF-8,
control bytes as <DC1>, <SI>, <LF>, ...), its in-band sequences and its events with their
positions (@n counts from the message's first event, as buffer 1 does) and their raw source and
output positions. --json writes JSON Lines for scripts (one object per message, one a line);
--html writes a page to look at in a browser instead: each message's source beside its output.
-o FILE writes to a temporary file beside FILE and renames it when complete, so a failed run
leaves FILE as it was.

--speak speaks the texts with espeak-ng (Debian's libespeak-ng1 and espeak-ng-data), with every
event on unless --mask says otherwise: alone it writes the speech as a WAV file (16-bit mono);
with --html the page plays it, lights up each word and its message as it is spoken and plays
from a word clicked (PAGE.html#t=MS opens it at MS milliseconds); with --json each word and pause
gains "start" and "end", each bookmark "time", in milliseconds of the audio.

User dictionary: one entry a line, WORD<TAB>ANSWER[<TAB>RESULT]; "#" starts a comment line.
Escapes in WORD and ANSWER: \t \n \r \e (ESC) \\ \xHH. An answer "\x10/word\x10/" (0x10, a byte,
the text, two bytes) puts the text in spell mode 1; "\x11/+word\x11/+" (0x11, two bytes with "+"
second, the text, three bytes) in spell mode 2, any other second byte mode 3. RESULT is found (the
default, 1), not-found (-1), stop (0) or a number: what the callback returns for the word.

Exit status: 0 success, 2 bad option, 3 input, dictionary, conversion or output error, 4 library cannot be
loaded, lacks an export or refuses to open or a command, 5 the module gave an answer it never should.
A reader of the output that stops early (tppcat big.txt | head) ends tppcat quietly, as SIGPIPE does.)";

// Filled in by the parser through the references that DefineOptions binds, so the object must
// outlive the parse. The initial values stand for options not given; an empty string means the
// same for output, readMode, mask, userDictionary and library.
struct Options {
    std::vector<std::string> inputs, commandLineTexts;
    bool json = false, brief = false, html = false, stats = false, trace = false, version = false;
    std::string encoding = "auto";
    int32_t ssml = TPPIN_SSML_AUTO;
    bool stall = false, quiet = false, speak = false;
    std::string output, readMode, mask, userDictionary, library;
    // 0 means --piece was not given; the option's range check starts at 1.
    size_t piece = 0;
};

std::string ReadStream(FILE *file, const std::string &name) {
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    // fread returns 0 both at the end and on a failure, so only ferror tells a complete text from
    // a cut one.
    if (std::ferror(file)) throw ToolError(kExitInput, name + ": cannot read: " + std::strerror(errno));
    return bytes;
}

// name says what the file is in errors: the path for an input, "user dictionary PATH" for the dictionary.
std::string ReadFile(const std::string &path, const std::string &name) {
    // "-" is standard input, which is read to its end and not closed here.
    if (path == "-") return ReadStream(stdin, "standard input");
    errno = 0;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) throw ToolError(kExitInput, name + ": cannot open: " + std::strerror(errno));
    // Closes the file on return and also when ReadStream throws.
    std::unique_ptr<FILE, int (*)(FILE *)> closer(file, std::fclose);
    return ReadStream(file, name);
}

std::string InputName(const std::string &path) { return path == "-" ? "standard input" : path; }

// UTF-8 to Windows-1252 for the user dictionary: every character that has no byte is reported,
// then it fails (a dictionary's words must match exactly, so nothing is transliterated).
std::string ConvertUtf8(const std::string &bytes, const std::string &name) {
    std::vector<ConversionProblem> problems;
    std::string converted = Utf8ToWindows1252(bytes, problems);
    if (problems.empty()) return converted;
    // Limits the lines printed, not the count in the error: with 23 problems, 20 are printed and
    // the message ends in ", 3 not shown".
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
    // A bare "0x" is too short to count as hexadecimal; read as decimal it stops at the "x" and is
    // refused below.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char *digits = text.c_str() + (hex ? 2 : 0);
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge
    // number, so the first character has to be a digit.
    bool leadingDigit = hex ? std::isxdigit(static_cast<unsigned char>(*digits)) : std::isdigit(static_cast<unsigned char>(*digits));
    bool wellFormed = leadingDigit && *end == '\0' && errno == 0;
    // errno catches what overflows 64 bits; the comparison catches what fits there but not in the
    // 32-bit mask, such as 4294967296.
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
    // GetConsoleMode succeeds only for a console, so the code page is left alone when output goes
    // to a file or a pipe.
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) SetConsoleOutputCP(CP_UTF8);
#endif
}

void PrintStats(const SessionStats &stats, const Host &host) {
    double megabytes = stats.inputBytes / 1e6;
    // A megabyte is 1,000,000 bytes here: 2,500,000 bytes in 0.5 s print as 5.00 MB/s. A run too
    // short to measure prints 0 instead of dividing by zero.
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

// An output that is also an input would be destroyed by the run: refused before anything is read.
void RefuseOutputOverInput(const Options &options, const std::vector<std::string> &inputs) {
    // The same rule for "no file" as in SpeakToWavFile: an empty name or "-" is standard output,
    // which the shell may have redirected onto an input.
    bool toStdout = options.output.empty() || options.output == "-";
    FileIdentity output = toStdout ? IdentifyStandardOutput() : IdentifyFile(options.output);
    // Without an identity for the output there is nothing to compare, so the run goes on.
    if (!output.known) return;
    std::string outputName = toStdout ? "standard output" : "output " + options.output;
    for (const std::string &input : inputs)
        if (IdentifyFile(input) == output)
            throw ToolError(kExitInput, outputName + ": is the input " + InputName(input) + "; nothing was read or written");
    // The dictionary is only read, but as an output it would be lost just as an input would.
    if (!options.userDictionary.empty() && IdentifyFile(options.userDictionary) == output)
        throw ToolError(kExitInput, outputName + ": is the user dictionary " + options.userDictionary +
                                        "; nothing was read or written");
}

// --speak alone with -o FILE: the WAV is written as the speech comes, under its own temporary
// name; a device or a pipe named by -o, and standard output, get it through the output sink.
bool SpeakToWavFile(const Options &options) {
    // Run and MakeOutput both ask this and must get the same answer: on true, Run keeps the path
    // from the sink and MakeOutput chooses kWavFile, so that one writer owns the file.
    if (!options.speak || options.html || options.json || options.output.empty() || options.output == "-") return false;
#if defined(_WIN32)
    // On Windows the WAV takes the kWavStream way, through the sink.
    return false;
#else
    struct stat info;
    // A path that stat cannot find counts as a file still to be made. An existing one must be a
    // regular file, which leaves out devices and pipes.
    return stat(options.output.c_str(), &info) != 0 || S_ISREG(info.st_mode);
#endif
}

// Besides the owning pointer, page receives a plain pointer to the HTML form, which speech needs
// in its own type. It stays null for the other forms and is valid only as long as the returned
// object lives.
std::unique_ptr<MessageOutput> MakeForm(const Options &options, OutputSink &sink, HtmlPage *&page) {
    if (options.html) {
        // Text for the page to show; the mask the module gets is worked out in Run.
        std::string mask = !options.mask.empty() ? options.mask : options.speak ? "0xffff (--speak)" : "0xfff9 (default)";
        page = new HtmlPage(sink, options.readMode, mask);
        return std::unique_ptr<MessageOutput>(page);
    }
    // Null is returned only with --speak, where MakeOutput wraps it in a SpokenOutput or throws,
    // so Run always has an output to call.
    if (options.speak && !options.json) return nullptr;  // the WAV alone
    Renderer::Form form = !options.json ? Renderer::kHuman : options.brief ? Renderer::kBriefJson : Renderer::kJson;
    return std::unique_ptr<MessageOutput>(new Renderer(sink, form));
}

std::unique_ptr<MessageOutput> MakeOutput(const Options &options, OutputSink &sink) {
    HtmlPage *page = nullptr;
    std::unique_ptr<MessageOutput> form = MakeForm(options, sink, page);
    if (!options.speak) return form;
#if defined(TPPCAT_SPEECH)
    // The order matters: --html and --json decide first, and only speech on its own asks whether
    // the WAV goes straight to a file.
    SpeechAudio audio = options.html   ? SpeechAudio::kPage
                        : options.json ? SpeechAudio::kDiscarded
                        : SpeakToWavFile(options) ? SpeechAudio::kWavFile
                                                  : SpeechAudio::kWavStream;
    // SpokenOutput takes over the form, so page, which points into it, remains valid alongside it.
    return std::unique_ptr<MessageOutput>(new SpokenOutput(audio, std::move(form), page, sink, options.output));
#else
    throw ToolError(kExitUsage, "--speak: this tppcat is built without speech, which needs libespeak-ng on Linux");
#endif
}

int ShowVersion(const std::string &library, OutputSink &sink) {
    sink.Write(std::string(kToolVersion) + "\n");
    // Done before the module is loaded, so that a person at a terminal sees the program's version
    // even when LoadModule throws.
    sink.FlushIfInteractive();
    ModuleExports module = LoadModule(library);
    sink.Write("module " + library + ":\n" + module.vers());
    sink.Commit();
    return kExitOk;
}

std::unique_ptr<UserDictionary> LoadDictionary(const Options &options) {
    // Null stands for "no dictionary" and is handed on to the Host as it is.
    if (options.userDictionary.empty()) return nullptr;
    std::string name = "user dictionary " + options.userDictionary;
    std::string text = ReadFile(options.userDictionary, name);
    // The dictionary is UTF-8 or Windows-1252: as --encoding says, or detected as the texts are.
    if (options.encoding == "utf-16")
        throw ToolError(kExitInput, name + ": a user dictionary is read as UTF-8 or Windows-1252, not UTF-16");
    // Under auto, plain ASCII is not taken for UTF-8 and skips the conversion, which makes no
    // difference: its bytes are the same in Windows-1252.
    bool utf8 = options.encoding == "utf-8" || (options.encoding == "auto" && LooksLikeUtf8(text));
    if (utf8) text = ConvertUtf8(text, name);
    return std::unique_ptr<UserDictionary>(new UserDictionary(ParseUserDictionary(text, name)));
}

// The texts of a run, each with the name its output and its errors give it.
struct Texts {
    // Parallel vectors: names[i] belongs to bytes[i], so both must grow together.
    std::vector<std::string> names, bytes;
    size_t totalBytes = 0;
};

// The -t texts, then the files, as they are: the input layer reads them.
Texts LoadTexts(const Options &options, const std::vector<std::string> &inputs) {
    Texts texts;
    for (size_t i = 0; i < options.commandLineTexts.size(); ++i) {
        // A single -t text is named "-t"; with several, the second is "-t 2", counted from 1.
        texts.names.push_back(options.commandLineTexts.size() == 1 ? "-t" : "-t " + std::to_string(i + 1));
        texts.bytes.push_back(options.commandLineTexts[i]);
    }
    for (const std::string &input : inputs) {
        // The name goes in before the read, because ReadFile uses it in its error messages.
        texts.names.push_back(InputName(input));
        texts.bytes.push_back(ReadFile(input, texts.names.back()));
    }
    for (size_t i = 0; i < texts.bytes.size(); ++i) {
        texts.totalBytes += texts.bytes[i].size();
    }
    return texts;
}

// Each text through the module, its messages to the output; a module's fault names the text.
// The input layer's warnings follow each text on standard error, its failure ends the run.
void RunTexts(const Texts &texts, Session &session, const Host &host, MessageOutput &output, Progress &progress,
              bool stats) {
    // Sizes of the texts already finished, added to what the host has served so that the progress
    // line runs over the whole run. After a text of 100 bytes, 10 bytes into the next stand as
    // 110.
    size_t bytesBefore = 0;
    for (size_t i = 0; i < texts.bytes.size(); ++i) {
        output.BeginText(texts.names[i], texts.bytes[i]);
        size_t messages = 0;
        try {
            session.RunText(texts.bytes[i], [&](const Message &message) {
                output.WriteMessage(message);
                ++messages;
                progress.Update(bytesBefore + host.Served(), session.Stats().messages);
            });
        } catch (const OutputError &) {
            // A failure to write is not the text's fault, so it passes on without the text's name.
            // This handler has to stay ahead of the one for ToolError.
            throw;
        } catch (const ToolError &error) {
            // Keeps the exit status and puts the text's name in front, so that in a run of many
            // files the user sees which one failed.
            throw ToolError(error.status, texts.names[i] + ": " + error.what());
        }
        output.EndText(messages);
        // Only now has the text been read through, so a detected encoding is known; MessageOutput
        // promises this call after EndText.
        output.SourceEncoding(session.InputEncoding());
        if (stats) std::fprintf(stderr, "stats: %s: %s\n", texts.names[i].c_str(), session.DescribeInput().c_str());
        // Last of the steps for a text because it may throw on an input failure; by then the form
        // has its end and the statistics are printed.
        session.ReportInput(texts.names[i], stderr);
        bytesBefore += texts.bytes[i].size();
    }
}

// In bytes of input: at the 20 KB a second that Run reckons with, about five seconds of speech.
const size_t kSpokenProgressFrom = 100000;

int Run(const Options &options) {
    std::string library = options.library.empty() ? DefaultLibraryPath() : options.library;
    std::vector<std::string> inputs = options.inputs;
    // Standard input is the fallback only when neither files nor -t texts are given, so a -t run
    // never waits for it.
    if (inputs.empty() && options.commandLineTexts.empty()) inputs.push_back("-");
    // Ahead of the --version branch too, since that also opens a sink on the output.
    RefuseOutputOverInput(options, inputs);
    if (options.version) {
        OutputSink sink(options.output);
        return ShowVersion(library, sink);
    }

    // Everything that can be checked without the module is checked before it is loaded.
    std::unique_ptr<UserDictionary> dictionary = LoadDictionary(options);
    SessionSettings settings;
    settings.readMode = options.readMode;
    if (!options.mask.empty()) {
        settings.setMask = true;
        settings.mask = ParseMask(options.mask);
    }
    // Speech pairs its times with the word events: --speak turns them on (and all events, unless
    // --mask says which).
    if (options.speak) {
        // With --mask 0x1, for example, the word event's bit is added to 0x1; without --mask, all
        // 16 low bits are set.
        settings.mask = settings.setMask ? settings.mask | TPP_EVENT_WORD : 0xffff;
        settings.setMask = true;
    }
    Texts texts = LoadTexts(options, inputs);
    // When the speech writes the WAV itself, it gets the path from options.output and the sink
    // must not open the same file. The sink is declared before the output, which holds a reference
    // to it, and so is destroyed after it.
    OutputSink sink(SpeakToWavFile(options) ? "" : options.output);
    std::unique_ptr<MessageOutput> output = MakeOutput(options, sink);

    // The texts are read and the output form exists by now, so a missing file or a build without
    // speech is reported without touching the module.
    ModuleExports module = LoadModule(library);
    Host host(ReaderOptions{options.piece, options.stall}, dictionary.get(), options.trace ? stderr : nullptr);
    Session session(module, host);
    // Set before the first text, since speech needs the module's bytes from the start; a null
    // pointer means no form wants them.
    host.RecordModuleInput(output->ModuleInput());
    session.Open(settings);
    InputSettings input;
    ParseEncoding(options.encoding, input.encoding);  // checked by the option's own check
    input.ssml = options.ssml;
    session.UseInputLayer(input);
    // Speech takes about a second for every 20 KB of prose, so a spoken run shows its line sooner.
    Progress progress(!options.quiet && !options.trace && Progress::StandardErrorIsTerminal(), texts.totalBytes,
                      options.speak ? kSpokenProgressFrom : Progress::kShownFrom);
    try {
        RunTexts(texts, session, host, *output, progress, options.stats);
    } catch (const OutputError &) {
        throw;
    } catch (const ToolError &) {
        // The output is not committed on this path. A writing error is rethrown above without the
        // flush, as flushing would use the failing output again.
        sink.FlushIfInteractive();  // what came before the fault, then its message
        throw;
    }
    session.Close();
    // Finish may still write, as a form that produces everything at once does, so Commit has to
    // follow it. Whatever throws before Commit leaves the output uncommitted.
    output->Finish();
    sink.Commit();
    // The progress line must be gone before the statistics go to the same standard error.
    progress.Clear();
    if (options.stats) PrintStats(session.Stats(), host);
    return kExitOk;
}

void DefineOptions(CLI::App &app, Options &options) {
    app.footer(kFooter);
    app.allow_windows_style_options(false);  // "/path/to/file" is a file on every platform
    // The pointer is kept so that --text can exclude files: a run has one kind of input or the
    // other.
    CLI::Option *files = app.add_option("FILE", options.inputs, "Texts to read, each one text; - or none: standard input")
        ->type_name("");
    app.add_option("-t,--text", options.commandLineTexts,
                   "A text given on the command line instead of files (bytes as a file holds them); may be repeated")
        ->type_name("TEXT")
        ->allow_extra_args(false)
        ->excludes(files);
    // --brief requires this option and --html excludes it, which is why MakeForm need not settle a
    // clash between the two forms.
    CLI::Option *json = app.add_flag("--json", options.json, "JSON Lines: one JSON object per message, for scripts");
    app.add_flag("--brief", options.brief, "With --json: without the per-byte arrays \"bytes\" and \"counts\"")
        ->needs(json);
    app.add_flag("--html", options.html, "One self-contained HTML page of the texts, to look at in a browser")
        ->excludes(json);
    app.add_flag("--speak", options.speak,
                 "Speak the texts with espeak-ng: a WAV file of the speech; with --html a page that plays it word "
                 "by word; with --json the times of the words and bookmarks");
    app.add_option("-o,--output", options.output,
                   "Write to FILE (replaced only once complete; never one of the inputs) instead of standard output")
        ->type_name("FILE");
    // These names must match those ParseEncoding knows, because Run ignores its result.
    app.add_option("--encoding", options.encoding,
                   "The input's encoding (and the user dictionary's): auto (the default) detects it")
        ->check(CLI::IsMember({"auto", "utf-8", "utf-16", "windows-1252"}))
        ->type_name("ENC");
    // The "!" makes --no-ssml the negative form, so its count is not above 0 and selects OFF. With
    // neither flag the function is not called and AUTO stays.
    app.add_flag_function(
        "--ssml,!--no-ssml", [&options](int64_t count) { options.ssml = count > 0 ? TPPIN_SSML_ON : TPPIN_SSML_OFF; },
        "Read the input as an SSML document (--no-ssml: as text); without either, a text that begins with "
        "<?xml or <speak is SSML");
    // Passed on as text in SessionSettings; the check refuses other words before the module is
    // loaded.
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
    app.add_flag("-q,--quiet", options.quiet, "No progress line (shown on a terminal for texts of 4 MB or more)");
    app.add_flag("--version", options.version, "This program's version and the module's banner");
}

// Standard output is flushed first so that the message comes after the output already produced. An
// error with an empty text prints nothing and only sets the exit status.
int ReportError(const std::exception &error, int status) {
    std::fflush(stdout);
    if (*error.what()) std::fprintf(stderr, "tppcat: %s\n", error.what());
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    PrepareStreams();
    Options options;
    CLI::App app{"Shows what the QUILLA60 module makes of a text: its messages, their text and events.", "tppcat"};
    DefineOptions(app, options);
    try {
        // The inner try deals with the parser's exceptions alone. Errors from Run, or from writing
        // the help, reach the outer handlers.
        try {
            // CallForHelp derives from ParseError in CLI11, so its handler comes first; otherwise
            // --help would end as a usage error.
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp &) {
            OutputSink sink("");
            sink.Write(app.help());
            sink.Commit();
            return kExitOk;
        } catch (const CLI::ParseError &error) {
            std::fprintf(stderr, "tppcat: %s (see tppcat --help)\n", error.what());
            return kExitUsage;
        }
        return Run(options);
    } catch (const ToolError &error) {
        // ToolError carries its own exit status and must be caught ahead of std::exception, its
        // base, which ends with status 1.
        return ReportError(error, error.status);
    } catch (const std::exception &error) {
        return ReportError(error, 1);
    }
}
