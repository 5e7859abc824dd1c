// Benchmark: the whole pipeline through the exports, as a host drives it, against two anchors
// measured in the same run (ICU's sentence segmentation and a counting flex scanner).
//
// Usage: tpp_bench CORPUS-10MB CORPUS-1MB [--quick] [--only TEXT] [--rounds N] [--once] [--no-pin]
//   --quick   fewer rounds, no 100 MB run
//   --only    runs only the inputs whose name holds TEXT, without anchors (for profiling)
//   --rounds  at least N timed runs of every input (the best counts)
//   --once    one run of every input and no run for the live bytes (for callgrind); the dense
//             texts once each through the buffer-offering host
//   --no-pin  runs where the system puts it, rather than on the fastest processor (cpu_choice.h)
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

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

#include "bench/bench_host.h"
#include "bench/cpu_choice.h"
#include "bench/dense_text.h"
#include "bench/floor_counts.h"
#include "bench/scaling.h"
#include "bench/worst_case.h"
#include "quilla60.h"

#undef yyFlexLexer
#define yyFlexLexer FloorFlexLexer
#include <FlexLexer.h>

FloorCounts gFloorCounts;

double RunFloor(const std::string &text) {
    auto start = std::chrono::steady_clock::now();
    std::istringstream input(text);
    FloorFlexLexer lexer(&input);
    gFloorCounts = FloorCounts{};
    while (lexer.yylex() != 0) {
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {

const std::string ESC = "\x1b";

// ICU's sentence segmentation at its best: the iterator is made once, outside the timing; a round
// converts the whole text to UTF-16 once, into a buffer kept from round to round, and walks every
// break with next() over a UText on that buffer. Both are timed. The conversion is a table of the
// 256 bytes' UTF-16 units, each made by ICU's Windows-1252 converter beforehand: that is faster
// than the converter's own loop, and gives the same units.
class IcuAnchor {
public:
    IcuAnchor() {
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open("windows-1252", &status);
        for (int byte = 0; byte < 256 && U_SUCCESS(status); ++byte) {
            char in = static_cast<char>(byte);
            UChar out[4];
            int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &status);
            units_[byte] = n == 1 ? out[0] : 0xFFFD;
        }
        ucnv_close(converter);
        iterator_.reset(icu::BreakIterator::createSentenceInstance(icu::Locale("en", "GB"), status));
        if (U_FAILURE(status) || !iterator_) {
            std::fprintf(stderr, "bench: no ICU converter or sentence iterator\n");
            std::exit(1);
        }
    }

    struct Round {
        double seconds;     // conversion and segmentation
        double converting;  // the conversion alone
        long breaks;
    };

    Round Run(const std::string &text) {
        auto start = std::chrono::steady_clock::now();
        size_t length = text.size();
        if (utf16_.size() < length + 1) utf16_.resize(length + 1);
        UChar *units = utf16_.data();
        const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
        for (size_t i = 0; i < length; ++i) units[i] = units_[bytes[i]];
        auto converted = std::chrono::steady_clock::now();
        UErrorCode status = U_ZERO_ERROR;
        UText *view = utext_openUChars(&view_, units, static_cast<int64_t>(length), &status);
        iterator_->setText(view, status);
        long breaks = 0;
        for (int32_t p = iterator_->first(); p != icu::BreakIterator::DONE; p = iterator_->next()) ++breaks;
        auto end = std::chrono::steady_clock::now();
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "bench: ICU cannot take the text\n");
            std::exit(1);
        }
        return {std::chrono::duration<double>(end - start).count(),
                std::chrono::duration<double>(converted - start).count(), breaks};
    }
    ~IcuAnchor() { utext_close(&view_); }
    IcuAnchor(const IcuAnchor &) = delete;
    IcuAnchor &operator=(const IcuAnchor &) = delete;

private:
    UChar units_[256] = {};
    std::unique_ptr<icu::BreakIterator> iterator_;
    std::vector<UChar> utf16_;  // kept from round to round, so that no round pays for fresh pages
    UText view_ = UTEXT_INITIALIZER;
};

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
    BenchDictionary answers;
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
    long lookups = 0;              // calls of the host's dictionary in one run
    double dictionarySeconds = 0;  // those calls alone, timed apart from the module
};

// Time per byte against prose: per input byte, or for a spelled region per output byte of both.
double RelativeToProse(const Row &row, const Row &prose) {
    if (row.perOutputByte)
        return row.run.seconds / row.run.outputBytes / (prose.run.seconds / prose.run.outputBytes);
    return row.run.seconds / row.bytes / (prose.run.seconds / prose.bytes);
}

double MBs(const Row &row) { return row.bytes / 1e6 / row.run.seconds; }
double NsPerMessage(const Row &row) { return row.run.messages ? row.run.seconds * 1e9 / row.run.messages : 0; }

void PrintRow(const Row &row, double floorMBs, double icuMBs, const Row *prose) {
    double mbs = MBs(row);
    std::string relative = "";
    if (prose && row.group == Group::Pathological) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f%s", RelativeToProse(row, *prose),
                      row.perOutputByte ? " (out)" : "");
        relative = text;
    }
    std::printf("| %-54s | %7.2f | %7.2f | %7.3f | %7.1f | %8.0f | %8zu | %6.2f | %6.2f | %-11s |\n",
                row.name.c_str(), row.bytes / 1e6, row.run.outputBytes / 1e6, row.run.seconds, mbs,
                NsPerMessage(row), row.run.peak / 1024, floorMBs > 0 ? mbs / floorMBs : 0.0,
                icuMBs > 0 ? mbs / icuMBs : 0.0, relative.c_str());
}

const char *Verdict(bool held) { return held ? "holds" : "MISSED"; }

// Today's time per message in the word and spell read modes through the plain-malloc host, on
// this machine, before the per-message work was made cheaper; the target is half of each.
constexpr double kWordNsBefore = 220;
constexpr double kSpellNsBefore = 160;

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: tpp_bench CORPUS-10MB CORPUS-1MB [--quick] [--only TEXT] [--rounds N] [--once] [--no-pin]\n");
        return 2;
    }
    bool quick = false;
    std::string only;
    int minRounds = 0;
    bool once = false;
    bool pin = true;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--once") == 0) {
            once = true;
        } else if (std::strcmp(argv[i], "--no-pin") == 0) {
            pin = false;
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            minRounds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    // A full run gives each input two seconds, longer than a slower spell of this machine lasts.
    Timing timing = quick ? Timing{1, 0.1, 20} : Timing{3, 2.0, 400};
    if (minRounds > 0) timing.rounds = minRounds;
    timing.maxRounds = std::max(timing.maxRounds, timing.rounds);
    if (once) timing = Timing{1, 0, 1};

    std::string corpus = ReadFile(argv[1]);
    std::string small = ReadFile(argv[2]);
    // The probe is the two anchors on 1 MB, neither of them the module.
    CpuChoice cpu;
    if (pin) {
        IcuAnchor probeAnchor;
        cpu = PinToFastestCpu([&] { return RunFloor(small) + probeAnchor.Run(small).seconds; });
    }
    std::printf("Run on %s\n", DescribeCpuChoice(cpu).c_str());

    // Anchors on the full corpus, in the same run as the pipeline, each at its best. Their rounds
    // alternate with those of the corpus through the three hosts, so that a slower spell of the
    // machine falls on all four alike and the ratios compare like with like; and they go on for
    // kAnchorSeconds of the clock, longer than such a spell lasts here, so that each best is one
    // taken outside it.
    constexpr double kAnchorSeconds = 15;
    double icuMBs = 0, floorMBs = 0;
    IcuAnchor::Round icu{};
    const HostKind corpusHosts[] = {HostKind::kPlainMalloc, HostKind::kWarmFreeLists, HostKind::kOfferedBuffers};
    PipelineRun corpusRuns[3];
    bool corpusMeasured = false;
    int anchorRounds = 0;
    if (only.empty()) {
        IcuAnchor anchor;
        double floorSeconds = 0;
        int rounds = once ? 1 : quick ? 2 : std::max(timing.rounds, 7);
        double seconds = once || quick ? 0 : kAnchorSeconds;
        auto anchorsStart = std::chrono::steady_clock::now();
        auto spent = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - anchorsStart).count(); };
        for (; anchorRounds < rounds || (spent() < seconds && anchorRounds < 400); ++anchorRounds) {
            const int round = anchorRounds;
            IcuAnchor::Round next = anchor.Run(corpus);
            if (round == 0 || next.seconds < icu.seconds) icu = next;
            double floor = RunFloor(corpus);
            if (round == 0 || floor < floorSeconds) floorSeconds = floor;
            for (int host = 0; host < 3; ++host) {
                PipelineRun run = RunPipeline(corpus, "sentence", nullptr, corpusHosts[host]);
                if (round == 0 || run.seconds < corpusRuns[host].seconds) corpusRuns[host] = run;
            }
        }
        icuMBs = corpus.size() / 1e6 / icu.seconds;
        floorMBs = corpus.size() / 1e6 / floorSeconds;
        corpusMeasured = true;
    }

    // The inputs; each is made only when it is run.
    std::string tagged, sentenceTagged, spelled, large, noBreak, region, tags, lineEnds;
    Dictionary dictionary;
    auto corpusText = [&]() -> const std::string & { return corpus; };
    auto smallText = [&]() -> const std::string & { return small; };
    auto noBreakText = [&]() -> const std::string & {
        noBreak.clear();
        while (noBreak.size() < 60000) noBreak += "word and another word ";
        return noBreak;
    };
    struct Input {
        std::string name;
        Group group;
        std::function<const std::string &()> text;
        const char *mode;
        bool withDictionary;
        bool perOutputByte;
        HostKind host;
    };
    constexpr HostKind kPlain = HostKind::kPlainMalloc;
    constexpr HostKind kOffered = HostKind::kOfferedBuffers;
    auto dictionaryText = [&]() -> const std::string & {
        if (dictionary.answers.empty()) FillDictionary(dictionary, small, 1000);
        return small;
    };
    std::vector<Input> inputs = {
        {"corpus 10 MB, sentence mode", Group::Variant, corpusText, "sentence", false, false, kPlain},
        {"corpus 10 MB, sentence mode, warm free lists", Group::Variant, corpusText, "sentence", false, false,
         HostKind::kWarmFreeLists},
        {"corpus 10 MB, sentence mode, offered buffers", Group::Variant, corpusText, "sentence", false, false,
         kOffered},
        {"1 MB, offered buffers", Group::Variant, smallText, "sentence", false, false, kOffered},
        {"1 MB, a tag every 5 words", Group::Variant,
         [&]() -> const std::string & { return tagged = WithTags(small); }, "sentence", false, false, kPlain},
        {"1 MB, a tag every 5 words, offered buffers", Group::Variant,
         [&]() -> const std::string & { return tagged = WithTags(small); }, "sentence", false, false, kOffered},
        {"1 MB, SSML-style, offered buffers", Group::Variant,
         [&]() -> const std::string & { return sentenceTagged = WithSentenceTags(small); }, "sentence", false,
         false, kOffered},
        {"1 MB, word read mode", Group::Variant, smallText, "word", false, false, kPlain},
        {"1 MB, word read mode, warm free lists", Group::Variant, smallText, "word", false, false,
         HostKind::kWarmFreeLists},
        {"1 MB, spell read mode", Group::Variant, smallText, "spell", false, false, kPlain},
        {"1 MB, spell read mode, warm free lists", Group::Variant, smallText, "spell", false, false,
         HostKind::kWarmFreeLists},
        {"1 MB, word read mode, offered buffers", Group::Variant, smallText, "word", false, false, kOffered},
        {"1 MB, spell read mode, offered buffers", Group::Variant, smallText, "spell", false, false, kOffered},
        {"1 MB, SPELL=ON every 20th sentence", Group::Variant,
         [&]() -> const std::string & { return spelled = WithSpelledRegions(small); }, "sentence", false, false,
         kPlain},
        {"1 MB, user dictionary of 1,000 words", Group::Variant, dictionaryText, "sentence", true, false, kPlain},
        {"1 MB, user dictionary of 1,000 words, offered buffers", Group::Variant, dictionaryText, "sentence", true,
         false, kOffered},
        {"scaling: 1 MB", Group::Scaling, smallText, "sentence", false, false, kPlain},
        {"scaling: 10 MB", Group::Scaling, corpusText, "sentence", false, false, kPlain},
        {"scaling: 100 MB (corpus 10 times)", Group::Scaling,
         [&]() -> const std::string & { return large = Repeat(corpus, 10); }, "sentence", false, false, kPlain},
        {"60 KB sentence without a break", Group::Pathological, noBreakText, "sentence", false, false, kPlain},
        {"60 KB SPELL=ON region", Group::Pathological,
         [&]() -> const std::string & {
             return region = ESC + "\\SPELL=ON\\" + small.substr(0, 60000) + ESC + "\\SPELL=OFF\\";
         },
         "sentence", false, true, kPlain},
        {"10,000 tags in a row", Group::Pathological,
         [&]() -> const std::string & {
             tags.clear();
             for (int i = 0; i < 10000; ++i) tags += ESC + "R" + std::to_string(i % 9 + 1);
             return tags;
         },
         "sentence", false, false, kPlain},
        {"1 MB of line ends", Group::Pathological,
         [&]() -> const std::string & { return lineEnds = std::string(1000000, '\n'); }, "sentence", false,
         false, kPlain},
    };

    std::vector<Row> rows;
    for (const Input &input : inputs) {
        if (!only.empty() && input.name.find(only) == std::string::npos) continue;
        if (quick && input.name.find("100 MB") != std::string::npos) continue;
        const std::string &text = input.text();
        const BenchDictionary *answers = input.withDictionary ? &dictionary.answers : nullptr;
        Timing forInput = timing;
        // The 100 MB text: best of three, so that one disturbed run does not decide the scaling.
        if (text.size() > 50000000 && !once) forInput = Timing{3, 0, 3};
        bool corpusRow = corpusMeasured && &text == &corpus && input.group == Group::Variant;
        int corpusHost = static_cast<int>(std::find(std::begin(corpusHosts), std::end(corpusHosts), input.host) -
                                          std::begin(corpusHosts));
        PipelineRun run = corpusRow ? corpusRuns[corpusHost]
                                    : Best(forInput, [&] { return RunPipeline(text, input.mode, answers, input.host); });
        // Only the warm host counts live bytes: for the others they come from one more run through it.
        if (input.host != HostKind::kWarmFreeLists && !once) run.peak = RunPipeline(text, input.mode, answers, HostKind::kWarmFreeLists).peak;
        rows.push_back({input.name, input.group, text.size(), input.perOutputByte, run});
        if (answers && !once) {
            // The host's dictionary apart: the words this run asked, looked up again alone.
            std::vector<std::string> asked;
            RunPipeline(text, input.mode, answers, input.host, false, &asked);
            rows.back().lookups = static_cast<long>(asked.size());
            rows.back().dictionarySeconds = TimeLookups(asked, *answers, quick ? 3 : 20);
        }
        if (&text == &large) large = std::string();
    }

    auto find = [&](const char *name) -> const Row * {
        for (const Row &row : rows)
            if (row.name == name) return &row;
        return nullptr;
    };
    const Row *main10 = find("corpus 10 MB, sentence mode");
    const Row *warm10 = find("corpus 10 MB, sentence mode, warm free lists");
    const Row *offered10 = find("corpus 10 MB, sentence mode, offered buffers");
    const Row *offeredProse = find("1 MB, offered buffers");
    const Row *prose = find("scaling: 1 MB");
    const Row *word = find("1 MB, word read mode");
    const Row *spell = find("1 MB, spell read mode");
    const Row *warmWord = find("1 MB, word read mode, warm free lists");
    const Row *warmSpell = find("1 MB, spell read mode, warm free lists");

    if (only.empty())
        std::printf("Anchors on the 10 MB corpus, each the best of %d rounds taken in turn with the three corpus rows: "
                    "flex floor %.1f MB/s (%ld words); "
                    "ICU en_GB sentences %.1f MB/s (%ld breaks: UTF-16 conversion %.1f ms, next() loop %.1f ms)\n\n",
                    anchorRounds, floorMBs, gFloorCounts.words, icuMBs, icu.breaks, icu.converting * 1e3,
                    (icu.seconds - icu.converting) * 1e3);
    std::printf("| %-54s | %7s | %7s | %7s | %7s | %8s | %8s | %6s | %6s | %-11s |\n", "input (plain malloc host unless named)",
                "MB in", "MB out", "seconds", "MB/s", "ns/msg", "peak KiB", "/floor", "/ICU", "x prose");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(56, '-').c_str(), std::string(9, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str(), std::string(9, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(8, '-').c_str(),
                std::string(8, '-').c_str(), std::string(13, '-').c_str());
    for (const Row &row : rows) PrintRow(row, floorMBs, icuMBs, prose);

    // Time to the first message: from the first stdGetMessage call of a text to its first message.
    std::printf("\n");
    if (only.empty()) {
        struct First {
            double seconds;
        };
        Timing firstTiming{quick ? 5 : 20, 0, quick ? 5 : 20};
        auto first = [&](const std::string &text) {
            return Best(firstTiming, [&] {
                return First{RunPipeline(text, "sentence", nullptr, kPlain, true).firstMessage};
            }).seconds * 1e6;
        };
        double firstSmall = first(small), firstCorpus = first(corpus), firstNoBreak = first(noBreakText());
        std::printf("Time to the first message: %.1f us on the 1 MB corpus, %.1f us on the 10 MB corpus "
                    "(%.2f x), %.1f us on the 60 KB sentence without a break\n",
                    firstSmall, firstCorpus, firstCorpus / firstSmall, firstNoBreak);
    }

    if (only.empty() || only == "threads") {
        LeaveCpu();  // the threads go where the system puts them
        PrintThreadScaling(corpus, quick ? 1 : 5);
        ReturnToCpu(cpu);
    }

    // The targets, from the figures above.
    if (main10 && only.empty()) {
        double mbs = MBs(*main10);
        std::printf("Corpus, plain malloc host: %.2f x ICU (target 1.0: %s; not below 0.95: %s), %.2f x the flex floor "
                    "(target 1.5: %s)",
                    mbs / icuMBs, Verdict(mbs >= icuMBs), Verdict(mbs >= 0.95 * icuMBs), mbs / floorMBs,
                    Verdict(mbs >= 1.5 * floorMBs));
        if (warm10) std::printf("; warm free lists: %.2f x ICU, %.2f x the floor", MBs(*warm10) / icuMBs,
                                MBs(*warm10) / floorMBs);
        std::printf("\n");
    }
    if (offered10 && only.empty()) {
        double mbs = MBs(*offered10);
        std::printf("Corpus, buffer-offering host: %.2f x ICU (target 1.5: %s), %.2f x the flex floor (target 2.0: %s)\n",
                    mbs / icuMBs, Verdict(mbs >= 1.5 * icuMBs), mbs / floorMBs, Verdict(mbs >= 2.0 * floorMBs));
    }
    if (offeredProse) {
        for (const char *name : {"1 MB, a tag every 5 words, offered buffers", "1 MB, SSML-style, offered buffers"}) {
            const Row *tagged = find(name);
            if (tagged)
                std::printf("%s: %.2f x the MB/s of prose through the same host (target 0.8: %s)\n", name,
                            MBs(*tagged) / MBs(*offeredProse), Verdict(MBs(*tagged) >= 0.8 * MBs(*offeredProse)));
        }
    }
    for (const Row &row : rows) {
        if (row.lookups == 0) continue;
        const Row *base = row.name.find("offered buffers") != std::string::npos ? offeredProse : prose;
        double module = row.run.seconds - row.dictionarySeconds;
        std::printf("%s: %.1f ms in all, of which the host's dictionary %.1f ms (%ld calls, timed alone); the "
                    "module's %.1f ms",
                    row.name.c_str(), row.run.seconds * 1e3, row.dictionarySeconds * 1e3, row.lookups, module * 1e3);
        if (base) {
            double relative = (module / row.bytes) / (base->run.seconds / base->bytes);
            std::printf(" = %.2f x prose per byte through the same host (target 1.5: %s)", relative,
                        Verdict(relative <= 1.5));
        }
        std::printf("\n");
    }
    if (word && spell)
        std::printf("Per message: word read mode %.0f ns (target %.0f, half of %.0f: %s), spell read mode %.0f ns "
                    "(target %.0f, half of %.0f: %s)\n",
                    NsPerMessage(*word), kWordNsBefore / 2, kWordNsBefore,
                    Verdict(NsPerMessage(*word) <= kWordNsBefore / 2), NsPerMessage(*spell), kSpellNsBefore / 2,
                    kSpellNsBefore, Verdict(NsPerMessage(*spell) <= kSpellNsBefore / 2));
    if (word && spell && warmWord && warmSpell)
        std::printf("Per message through the warm free lists: word read mode %.0f ns, spell read mode %.0f ns (the "
                    "rest of the plain host's figures is glibc's for the two buffers and the event of each message)\n",
                    NsPerMessage(*warmWord), NsPerMessage(*warmSpell));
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
    PrintDenseTextTable(small, quick, once, only);
    PrintWorstCaseTable(small, quick, only);
    return 0;
}
