// Benchmark: the whole pipeline through the exports, as a host drives it, against two anchors
// measured in the same run (ICU's sentence segmentation and a counting flex scanner).
//
// Usage: tpp_bench CORPUS-10MB CORPUS-1MB [--quick] [--only TEXT] [--rounds N]
//   --quick   fewer rounds, no 100 MB run
//   --only    runs only the inputs whose name holds TEXT, without anchors (for profiling)
//   --rounds  at least N timed runs of every input (the best counts)
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/floor_counts.h"
#include "bench/worst_case.h"
#include "quilla60.h"

#undef yyFlexLexer
#define yyFlexLexer FloorFlexLexer
#include <FlexLexer.h>

FloorCounts gFloorCounts;

namespace {

const std::string ESC = "\x1b";

// ---- a cheap host: size-class free lists, live and peak bytes counted ----

// Every block carries its size in a 16-byte header (which keeps the records aligned). Freed
// blocks up to kPooledLimit bytes go on a free list of their 16-byte class and are handed out
// again, so that the host's own cost per allocation is a few instructions; the figures then
// show the module's work. Live and peak bytes count the sizes the module asked for.
constexpr size_t kHeader = 16;
constexpr size_t kPooledLimit = 4096;
constexpr size_t kClasses = kPooledLimit / 16 + 1;

struct FreeBlock {
    FreeBlock *next;
};

// Freed blocks and event records stay on these lists from run to run, as in an engine whose
// allocator has long been warm; the first run of an input pays the system allocator once.
struct BlockPools {
    FreeBlock *pool[kClasses] = {};
    FreeBlock *events = nullptr;  // OutputEvent records the host is done with
};
BlockPools gPools;

struct BenchHost {
    size_t live = 0, peak = 0;
    const std::string *text = nullptr;
    size_t position = 0;
    const std::unordered_map<std::string_view, std::string> *dictionary = nullptr;
    FreeBlock **pool = gPools.pool;
    FreeBlock *&events = gPools.events;
};

size_t ClassOf(size_t size) { return (size + 15) / 16; }
size_t &SizeOf(void *block) { return *reinterpret_cast<size_t *>(static_cast<char *>(block) - kHeader); }

void *TPP_CDECL HostAllocate(void *user, uint32_t size, int32_t) {
    auto *host = static_cast<BenchHost *>(user);
    void *block;
    size_t rounded = ClassOf(size) * 16;
    if (size <= kPooledLimit && host->pool[ClassOf(size)]) {
        FreeBlock *&list = host->pool[ClassOf(size)];
        block = list;
        list = list->next;
    } else {
        char *raw = static_cast<char *>(std::malloc((size <= kPooledLimit ? rounded : size) + kHeader));
        if (!raw) return nullptr;
        block = raw + kHeader;
    }
    SizeOf(block) = size;
    host->live += size;
    host->peak = std::max(host->peak, host->live);
    return block;
}

void TPP_CDECL HostFree(void *user, void *block) {
    if (!block) return;
    auto *host = static_cast<BenchHost *>(user);
    size_t size = SizeOf(block);
    host->live -= size;
    if (size <= kPooledLimit) {
        auto *freed = static_cast<FreeBlock *>(block);
        freed->next = host->pool[ClassOf(size)];
        host->pool[ClassOf(size)] = freed;
    } else {
        std::free(static_cast<char *>(block) - kHeader);
    }
}

void *TPP_CDECL HostReallocate(void *user, void *block, uint32_t size) {
    if (!block) return HostAllocate(user, size, TPP_ALLOC_WORKING);
    auto *host = static_cast<BenchHost *>(user);
    size_t old = SizeOf(block);
    if (size <= kPooledLimit && ClassOf(size) == ClassOf(old)) {
        SizeOf(block) = size;
        host->live = host->live - old + size;
        host->peak = std::max(host->peak, host->live);
        return block;
    }
    void *grown = HostAllocate(user, size, TPP_ALLOC_WORKING);
    if (!grown) return nullptr;
    std::memcpy(grown, block, std::min<size_t>(old, size));
    HostFree(user, block);
    return grown;
}

int32_t TPP_CDECL HostRead(void *user, char *buffer, int32_t *count) {
    auto *host = static_cast<BenchHost *>(user);
    if (host->position >= host->text->size()) return TPP_READ_END;
    size_t n = std::min<size_t>({host->text->size() - host->position, static_cast<size_t>(*count), 8192});
    std::memcpy(buffer, host->text->data() + host->position, n);
    host->position += n;
    *count = static_cast<int32_t>(n);
    return 0;
}

OutputEvent *TPP_CDECL HostNewEvent(void *user) {
    auto *host = static_cast<BenchHost *>(user);
    void *record = host->events;
    if (record)
        host->events = host->events->next;
    else
        record = std::malloc(sizeof(OutputEvent));
    if (record) std::memset(record, 0, sizeof(OutputEvent));
    return static_cast<OutputEvent *>(record);
}

void HostDropEvent(BenchHost &host, OutputEvent *event) {
    auto *freed = reinterpret_cast<FreeBlock *>(event);
    freed->next = host.events;
    host.events = freed;
}

void TPP_CDECL HostCompanion() {}

int32_t TPP_CDECL HostLookup(void *user, const char *word, char *answer, uint16_t *length) {
    auto *host = static_cast<BenchHost *>(user);
    auto found = host->dictionary->find(std::string_view(word));
    if (found == host->dictionary->end()) return TPP_DICT_NOT_FOUND;
    std::memcpy(answer, found->second.data(), found->second.size());
    *length = static_cast<uint16_t>(found->second.size());
    return TPP_DICT_FOUND;
}

struct PipelineRun {
    double seconds = 0;
    long messages = 0;
    long events = 0;
    size_t outputBytes = 0;
    size_t peak = 0;
};

// One text through the exports: open, read mode, messages until -5 with the host releasing
// buffers and events, close.
PipelineRun RunPipeline(const std::string &text, const char *readMode,
                        const std::unordered_map<std::string_view, std::string> *dictionary) {
    BenchHost host;
    host.text = &text;
    host.dictionary = dictionary;
    TppCallback callbacks[TPP_TABLE_SIZE] = {};
    void *userData[TPP_TABLE_SIZE];
    for (auto &entry : userData) entry = &host;
    callbacks[TPP_READ_TEXT] = reinterpret_cast<TppCallback>(&HostRead);
    callbacks[TPP_ALLOCATE] = reinterpret_cast<TppCallback>(&HostAllocate);
    callbacks[TPP_REALLOCATE] = reinterpret_cast<TppCallback>(&HostReallocate);
    callbacks[TPP_FREE] = reinterpret_cast<TppCallback>(&HostFree);
    callbacks[TPP_NEW_EVENT] = reinterpret_cast<TppCallback>(&HostNewEvent);
    callbacks[TPP_EVENT_COMPANION] = reinterpret_cast<TppCallback>(&HostCompanion);
    if (dictionary) callbacks[TPP_USER_DICTIONARY] = reinterpret_cast<TppCallback>(&HostLookup);

    PipelineRun run;
    auto start = std::chrono::steady_clock::now();
    int32_t buffers = 0;
    int32_t handle = stdOpen(&buffers, callbacks, userData, TPP_TABLE_SIZE, nullptr, nullptr);
    if (handle < 1) {
        std::fprintf(stderr, "bench: stdOpen failed\n");
        std::exit(1);
    }
    const char *set[] = {"set", "readmode", readMode};
    stdCommand(handle, 3, set, 0, nullptr);
    for (;;) {
        MessageBuffers record{};
        record.count = 2;
        OutputEvent *events = nullptr;
        int32_t status = stdGetMessage(handle, &record, &events);
        for (OutputEvent *event = events; event;) {
            OutputEvent *next = event->next;
            HostDropEvent(host, event);
            ++run.events;
            event = next;
        }
        if (status == TPP_OK) {
            ++run.messages;
            run.outputBytes += static_cast<size_t>(record.slots[0].size);
        }
        for (auto &slot : record.slots) HostFree(&host, slot.data);
        if (status == TPP_E_END) break;
        if (status != TPP_OK) {
            std::fprintf(stderr, "bench: stdGetMessage gave %d\n", status);
            std::exit(1);
        }
    }
    stdClose(handle);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak = host.peak;
    if (host.live != 0) std::fprintf(stderr, "bench: %zu bytes still live after stdClose\n", host.live);
    return run;
}

double RunFloor(const std::string &text) {
    auto start = std::chrono::steady_clock::now();
    std::istringstream input(text);
    FloorFlexLexer lexer(&input);
    gFloorCounts = FloorCounts{};
    while (lexer.yylex() != 0) {
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The text in UTF-16, converted before the timing starts.
icu::UnicodeString ToUtf16(const std::string &text) {
    return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()), "windows-1252");
}

double RunIcu(const icu::UnicodeString &text, long &sentences) {
    UErrorCode status = U_ZERO_ERROR;
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createSentenceInstance(icu::Locale("en", "GB"), status));
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "bench: no ICU sentence iterator\n");
        std::exit(1);
    }
    iterator->setText(text);
    sentences = 0;
    for (int32_t p = iterator->first(); p != icu::BreakIterator::DONE; p = iterator->next()) ++sentences;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of at least `rounds` runs, repeated until they took `seconds` in all (short inputs get
// more runs, so that their best is not one noisy millisecond).
struct Timing {
    int rounds;
    double seconds;
    int maxRounds;
};

template <typename Run>
auto Best(const Timing &timing, Run run) {
    auto best = run();
    double spent = best.seconds;
    for (int i = 1; i < timing.maxRounds && (i < timing.rounds || spent < timing.seconds); ++i) {
        auto next = run();
        spent += next.seconds;
        if (next.seconds < best.seconds) best = next;
    }
    return best;
}

std::string ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "bench: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// ---- variants of the corpus ----

// A tag after every fifth word: rate, pitch, bookmarks and pauses, short and long forms.
std::string WithTags(const std::string &text) {
    const char *tags[] = {"\x1bR7", "\x1bI3", "\x1bN", "\x1b\\PAU=200\\", "\x1b\\RATE=5\\", "\x1bI5"};
    std::string out;
    out.reserve(text.size() + text.size() / 6);
    int words = 0, tag = 0, bookmark = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == ' ' && ++words % 5 == 0) {
            std::string t = tags[tag++ % 6];
            if (t == "\x1bN") t += std::to_string(++bookmark);
            out += t;
        }
    }
    return out;
}

// Every 20th sentence between SPELL=ON and SPELL=OFF.
std::string WithSpelledRegions(const std::string &text) {
    std::string out;
    int sentences = 0;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '.' && i + 1 < text.size() && text[i + 1] == ' ') {
            ++sentences;
            if (open) {
                out += ESC + "\\SPELL=OFF\\";
                open = false;
            } else if (sentences % 20 == 0) {
                out += ESC + "\\SPELL=ON\\";
                open = true;
            }
        }
    }
    return out;
}

// The host's dictionary: the most frequent words of the text, each answered in capitals.
struct Dictionary {
    std::vector<std::unique_ptr<std::string>> words;
    std::unordered_map<std::string_view, std::string> answers;
};

void FillDictionary(Dictionary &dictionary, const std::string &text, size_t count) {
    std::unordered_map<std::string, long> frequency;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r') {
            if (!word.empty()) ++frequency[word];
            word.clear();
        } else {
            word += c;
        }
    }
    std::vector<std::pair<long, std::string>> ranked;
    for (auto &entry : frequency) ranked.push_back({entry.second, entry.first});
    std::sort(ranked.rbegin(), ranked.rend());
    for (size_t i = 0; i < ranked.size() && i < count; ++i) {
        std::string answer = ranked[i].second;
        std::transform(answer.begin(), answer.end(), answer.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        dictionary.words.push_back(std::make_unique<std::string>(ranked[i].second));
        dictionary.answers[*dictionary.words.back()] = answer;
    }
}

std::string Repeat(const std::string &text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// ---- the table ----

enum class Group { Variant, Scaling, Pathological };

struct Row {
    std::string name;
    Group group;
    size_t bytes;
    bool perOutputByte;  // a spelled region: its cost is measured against what it makes
    PipelineRun run;
};

// Time per byte against prose: per input byte, or for a spelled region per output byte of both.
double RelativeToProse(const Row &row, const Row &prose) {
    if (row.perOutputByte)
        return row.run.seconds / row.run.outputBytes / (prose.run.seconds / prose.run.outputBytes);
    return row.run.seconds / row.bytes / (prose.run.seconds / prose.bytes);
}

void PrintRow(const Row &row, double floorMBs, double icuMBs, const Row *prose) {
    double mb = row.bytes / 1e6;
    double mbs = mb / row.run.seconds;
    std::string relative = "";
    if (prose && row.group == Group::Pathological) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f%s", RelativeToProse(row, *prose),
                      row.perOutputByte ? " (out)" : "");
        relative = text;
    }
    std::printf("| %-36s | %7.2f | %7.2f | %7.3f | %7.1f | %10.0f | %8zu | %6.2f | %6.2f | %-11s |\n",
                row.name.c_str(), mb, row.run.outputBytes / 1e6, row.run.seconds, mbs,
                row.run.messages / row.run.seconds, row.run.peak / 1024, floorMBs > 0 ? mbs / floorMBs : 0.0,
                icuMBs > 0 ? mbs / icuMBs : 0.0, relative.c_str());
}

const char *Verdict(bool held) { return held ? "holds" : "MISSED"; }

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tpp_bench CORPUS-10MB CORPUS-1MB [--quick] [--only TEXT] [--rounds N]\n");
        return 2;
    }
    bool quick = false;
    std::string only;
    int minRounds = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            minRounds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    Timing timing = quick ? Timing{1, 0.1, 20} : Timing{3, 0.5, 200};
    if (minRounds > 0) timing.rounds = minRounds;
    timing.maxRounds = std::max(timing.maxRounds, timing.rounds);

    std::string corpus = ReadFile(argv[1]);
    std::string small = ReadFile(argv[2]);

    // Anchors on the full corpus, in the same run as the pipeline.
    double icuMBs = 0, floorMBs = 0;
    long sentences = 0;
    if (only.empty()) {
        icu::UnicodeString utf16 = ToUtf16(corpus);
        struct Seconds {
            double seconds;
        };
        double icuSeconds = Best(timing, [&] { return Seconds{RunIcu(utf16, sentences)}; }).seconds;
        double floorSeconds = Best(timing, [&] { return Seconds{RunFloor(corpus)}; }).seconds;
        icuMBs = corpus.size() / 1e6 / icuSeconds;
        floorMBs = corpus.size() / 1e6 / floorSeconds;
    }

    // The inputs; each is made only when it is run.
    std::string tagged, spelled, large, noBreak, region, tags, lineEnds;
    Dictionary dictionary;
    struct Input {
        std::string name;
        Group group;
        std::function<const std::string &()> text;
        const char *mode;
        bool withDictionary;
        bool perOutputByte;
    };
    std::vector<Input> inputs = {
        {"corpus 10 MB, sentence mode", Group::Variant, [&]() -> const std::string & { return corpus; },
         "sentence", false, false},
        {"1 MB, a tag every 5 words", Group::Variant,
         [&]() -> const std::string & { return tagged = WithTags(small); }, "sentence", false, false},
        {"1 MB, word read mode", Group::Variant, [&]() -> const std::string & { return small; }, "word", false,
         false},
        {"1 MB, spell read mode", Group::Variant, [&]() -> const std::string & { return small; }, "spell", false,
         false},
        {"1 MB, SPELL=ON every 20th sentence", Group::Variant,
         [&]() -> const std::string & { return spelled = WithSpelledRegions(small); }, "sentence", false, false},
        {"1 MB, user dictionary of 1,000 words", Group::Variant,
         [&]() -> const std::string & {
             if (dictionary.answers.empty()) FillDictionary(dictionary, small, 1000);
             return small;
         },
         "sentence", true, false},
        {"scaling: 1 MB", Group::Scaling, [&]() -> const std::string & { return small; }, "sentence", false,
         false},
        {"scaling: 10 MB", Group::Scaling, [&]() -> const std::string & { return corpus; }, "sentence", false,
         false},
        {"scaling: 100 MB (corpus 10 times)", Group::Scaling,
         [&]() -> const std::string & { return large = Repeat(corpus, 10); }, "sentence", false, false},
        {"60 KB sentence without a break", Group::Pathological,
         [&]() -> const std::string & {
             noBreak.clear();
             while (noBreak.size() < 60000) noBreak += "word and another word ";
             return noBreak;
         },
         "sentence", false, false},
        {"60 KB SPELL=ON region", Group::Pathological,
         [&]() -> const std::string & {
             return region = ESC + "\\SPELL=ON\\" + small.substr(0, 60000) + ESC + "\\SPELL=OFF\\";
         },
         "sentence", false, true},
        {"10,000 tags in a row", Group::Pathological,
         [&]() -> const std::string & {
             tags.clear();
             for (int i = 0; i < 10000; ++i) tags += ESC + "R" + std::to_string(i % 9 + 1);
             return tags;
         },
         "sentence", false, false},
        {"1 MB of line ends", Group::Pathological,
         [&]() -> const std::string & { return lineEnds = std::string(1000000, '\n'); }, "sentence", false,
         false},
    };

    std::vector<Row> rows;
    for (const Input &input : inputs) {
        if (!only.empty() && input.name.find(only) == std::string::npos) continue;
        if (quick && input.name.find("100 MB") != std::string::npos) continue;
        const std::string &text = input.text();
        Timing forInput = timing;
        // The 100 MB text: best of three, so that one disturbed run does not decide the scaling.
        if (text.size() > 50000000) forInput = Timing{3, 0, 3};
        PipelineRun run = Best(forInput, [&] {
            return RunPipeline(text, input.mode, input.withDictionary ? &dictionary.answers : nullptr);
        });
        rows.push_back({input.name, input.group, text.size(), input.perOutputByte, run});
        if (&text == &large) large = std::string();
    }

    auto find = [&](const char *name) -> const Row * {
        for (const Row &row : rows)
            if (row.name == name) return &row;
        return nullptr;
    };
    const Row *main10 = find("corpus 10 MB, sentence mode");
    const Row *prose = find("scaling: 1 MB");

    if (only.empty())
        std::printf("Anchors on the 10 MB corpus: flex floor %.1f MB/s (%ld words), ICU sentences %.1f MB/s (%ld breaks)\n\n",
                    floorMBs, gFloorCounts.words, icuMBs, sentences);
    std::printf("| %-36s | %7s | %7s | %7s | %7s | %10s | %8s | %6s | %6s | %-11s |\n", "input", "MB in", "MB out",
                "seconds", "MB/s", "messages/s", "peak KiB", "/floor", "/ICU", "x prose");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(9, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str(), std::string(9, '-').c_str(),
                std::string(12, '-').c_str(), std::string(10, '-').c_str(), std::string(8, '-').c_str(),
                std::string(8, '-').c_str(), std::string(13, '-').c_str());
    for (const Row &row : rows) PrintRow(row, floorMBs, icuMBs, prose);

    // The targets, from the figures above.
    std::printf("\n");
    if (main10 && only.empty()) {
        double mbs = main10->bytes / 1e6 / main10->run.seconds;
        std::printf("Corpus throughput: %.2f x the flex floor (target 0.6: %s), %.2f x ICU (target 0.5: %s)\n",
                    mbs / floorMBs, Verdict(mbs / floorMBs >= 0.6), mbs / icuMBs, Verdict(mbs / icuMBs >= 0.5));
    }
    double fastest = 0, slowest = 0;
    size_t lowestPeak = SIZE_MAX, highestPeak = 0;
    int scaled = 0;
    for (const Row &row : rows) {
        if (row.group != Group::Scaling) continue;
        double perMB = row.run.seconds / (row.bytes / 1e6);
        fastest = scaled ? std::min(fastest, perMB) : perMB;
        slowest = scaled ? std::max(slowest, perMB) : perMB;
        lowestPeak = std::min(lowestPeak, row.run.peak);
        highestPeak = std::max(highestPeak, row.run.peak);
        ++scaled;
    }
    if (scaled > 1)
        std::printf("Time per MB from 1 to %s MB: the slowest %.1f %% above the fastest (target 15 %%: %s); "
                    "peak live bytes %zu to %zu KiB\n",
                    quick ? "10" : "100", 100 * (slowest / fastest - 1), Verdict(slowest <= 1.15 * fastest),
                    lowestPeak / 1024, highestPeak / 1024);
    if (prose) {
        double worst = 0;
        for (const Row &row : rows)
            if (row.group == Group::Pathological) worst = std::max(worst, RelativeToProse(row, *prose));
        if (worst > 0)
            std::printf("Pathological inputs: at most %.2f x the time per byte of prose (target 3: %s; a spelled "
                        "region per output byte)\n",
                        worst, Verdict(worst <= 3));
    }
    PrintWorstCaseTable(small, quick, only);
    return 0;
}
