// Benchmark: the whole pipeline through the exports, as a host drives it, against two anchors
// measured in the same run (ICU's sentence segmentation and a counting flex scanner). The rows
// are the table of bench/inputs.cpp; this file measures them and prints the table and targets.
//
// Usage: tpp_bench CORPUS-10MB CORPUS-1MB [--quick] [--only TEXT] [--rounds N] [--once] [--no-pin]
//   --quick   fewer rounds, no 100 MB run
//   --only    runs only the inputs whose name holds TEXT, without anchors (for profiling)
//   --rounds  at least N timed runs of every input (the best counts)
//   --once    one run of every input and no run for the live bytes (for callgrind); the dense
//             texts once each through the buffer-offering host
//   --no-pin  runs where the system puts it, rather than on the fastest processor (cpu_choice.h)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/anchors.h"
#include "bench/bench_host.h"
#include "bench/cpu_choice.h"
#include "bench/dense_text.h"
#include "bench/inputs.h"
#include "bench/scaling.h"
#include "bench/worst_case.h"

namespace {

struct Options {
    bool quick = false;
    std::string only;
    int minRounds = 0;
    bool once = false;
    bool pin = true;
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

// False, with a message, on an argument it does not know.
bool ParseOptions(int argc, char **argv, Options &options) {
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            options.quick = true;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            options.only = argv[++i];
        } else if (std::strcmp(argv[i], "--once") == 0) {
            options.once = true;
        } else if (std::strcmp(argv[i], "--no-pin") == 0) {
            options.pin = false;
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            options.minRounds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "bench: unknown argument %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

// A full run gives each input two seconds, longer than a slower spell of this machine lasts.
Timing TimingOf(const Options &options) {
    Timing timing = options.quick ? Timing{1, 0.1, 20} : Timing{3, 2.0, 400};
    if (options.minRounds > 0) timing.rounds = options.minRounds;
    timing.maxRounds = std::max(timing.maxRounds, timing.rounds);
    if (options.once) timing = Timing{1, 0, 1};
    return timing;
}

// The hosts the corpus is read through beside the anchors.
constexpr HostKind kCorpusHosts[] = {HostKind::kPlainMalloc, HostKind::kWarmFreeLists, HostKind::kOfferedBuffers};
constexpr int kCorpusHostCount = sizeof kCorpusHosts / sizeof kCorpusHosts[0];

int CorpusHostIndex(HostKind host) {
    for (int i = 0; i < kCorpusHostCount; ++i)
        if (kCorpusHosts[i] == host) return i;
    return 0;
}

// The anchors on the full corpus and the corpus through the three hosts, each at its best.
struct Anchors {
    bool measured = false;
    IcuAnchor::Round icu{};
    double icuMBs = 0, floorMBs = 0;
    PipelineRun corpusRuns[kCorpusHostCount];  // in the order of kCorpusHosts
    int rounds = 0;
};

// Their rounds alternate with those of the corpus through the three hosts, so that a slower spell
// of the machine falls on all five alike and the ratios compare like with like; and they go on for
// kAnchorSeconds of the clock, longer than such a spell lasts here, so that each best is one
// taken outside it.
Anchors MeasureAnchors(const std::string &corpus, const Options &options, const Timing &timing) {
    constexpr double kAnchorSeconds = 15;
    Anchors anchors;
    IcuAnchor icu;
    double floorSeconds = 0;
    int rounds = options.once ? 1 : options.quick ? 2 : std::max(timing.rounds, 7);
    double seconds = options.once || options.quick ? 0 : kAnchorSeconds;
    auto start = std::chrono::steady_clock::now();
    auto spent = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    for (int &round = anchors.rounds; round < rounds || (spent() < seconds && round < 400); ++round) {
        IcuAnchor::Round next = icu.Run(corpus);
        if (round == 0 || next.seconds < anchors.icu.seconds) anchors.icu = next;
        double floor = RunFloor(corpus);
        if (round == 0 || floor < floorSeconds) floorSeconds = floor;
        for (int host = 0; host < kCorpusHostCount; ++host) {
            PipelineRun run = RunPipeline(corpus, "sentence", nullptr, kCorpusHosts[host]);
            if (round == 0 || run.seconds < anchors.corpusRuns[host].seconds) anchors.corpusRuns[host] = run;
        }
    }
    anchors.icuMBs = corpus.size() / 1e6 / anchors.icu.seconds;
    anchors.floorMBs = corpus.size() / 1e6 / floorSeconds;
    anchors.measured = true;
    return anchors;
}

// ---- one row ----

struct Row {
    std::string name;
    Group group;
    size_t bytes;
    bool perOutputByte;
    PipelineRun run;
    long lookups = 0;              // calls of the host's dictionary in one run
    double dictionarySeconds = 0;  // those calls alone, timed apart from the module
};

// One row of the table, measured: the corpus rows take the runs made beside the anchors.
Row MeasureRow(const InputRow &input, BenchTexts &texts, const Anchors &anchors, const Timing &timing,
               const Options &options) {
    const std::string &text = texts.Text(input.text);
    const BenchDictionary *answers = input.withDictionary ? &texts.Dictionary() : nullptr;
    Timing forInput = timing;
    // The 100 MB text: best of three, so that one disturbed run does not decide the scaling.
    if (text.size() > 50000000 && !options.once) forInput = Timing{3, 0, 3};
    bool corpusRow = anchors.measured && input.text == TextKind::kCorpus && input.group == Group::Variant;
    PipelineRun run = corpusRow ? anchors.corpusRuns[CorpusHostIndex(input.host)]
                                : Best(forInput, [&] { return RunPipeline(text, input.mode, answers, input.host); });
    // Only the warm host counts live bytes: for the others they come from one more run through it.
    if (input.host != HostKind::kWarmFreeLists && !options.once)
        run.peak = RunPipeline(text, input.mode, answers, HostKind::kWarmFreeLists).peak;
    Row row{input.name, input.group, text.size(), input.perOutputByte, run};
    if (answers && !options.once) {
        // The host's dictionary apart: the words this run asked, looked up again alone.
        std::vector<std::string> asked;
        RunPipeline(text, input.mode, answers, input.host, false, &asked);
        row.lookups = static_cast<long>(asked.size());
        row.dictionarySeconds = TimeLookups(asked, *answers, options.quick ? 3 : 20);
    }
    if (input.text == TextKind::kLarge) texts.Release(TextKind::kLarge);
    return row;
}

// Time per byte against prose: per input byte, or for a spelled region per output byte of both.
double RelativeToProse(const Row &row, const Row &prose) {
    if (row.perOutputByte)
        return row.run.seconds / row.run.outputBytes / (prose.run.seconds / prose.run.outputBytes);
    return row.run.seconds / row.bytes / (prose.run.seconds / prose.bytes);
}

double MBs(const Row &row) { return row.bytes / 1e6 / row.run.seconds; }
double NsPerMessage(const Row &row) { return row.run.messages ? row.run.seconds * 1e9 / row.run.messages : 0; }

// ---- printing ----

void PrintRow(const Row &row, double floorMBs, double icuMBs, const Row *prose) {
    double mbs = MBs(row);
    std::string relative = "";
    if (prose && row.group == Group::Pathological) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f%s", RelativeToProse(row, *prose), row.perOutputByte ? " (out)" : "");
        relative = text;
    }
    std::printf("| %-54s | %7.2f | %7.2f | %7.3f | %7.1f | %8.0f | %8zu | %6.2f | %6.2f | %-11s |\n",
                row.name.c_str(), row.bytes / 1e6, row.run.outputBytes / 1e6, row.run.seconds, mbs,
                NsPerMessage(row), row.run.peak / 1024, floorMBs > 0 ? mbs / floorMBs : 0.0,
                icuMBs > 0 ? mbs / icuMBs : 0.0, relative.c_str());
}

const Row *Find(const std::vector<Row> &rows, const char *name) {
    for (const Row &row : rows)
        if (row.name == name) return &row;
    return nullptr;
}

void PrintTable(const std::vector<Row> &rows, const Anchors &anchors) {
    if (anchors.measured)
        std::printf("Anchors on the 10 MB corpus, each the best of %d rounds taken in turn with the three corpus rows: "
                    "flex floor %.1f MB/s (%ld words); "
                    "ICU en_GB sentences %.1f MB/s (%ld breaks: UTF-16 conversion %.1f ms, next() loop %.1f ms)\n\n",
                    anchors.rounds, anchors.floorMBs, FloorWords(), anchors.icuMBs, anchors.icu.breaks,
                    anchors.icu.converting * 1e3, (anchors.icu.seconds - anchors.icu.converting) * 1e3);
    std::printf("| %-54s | %7s | %7s | %7s | %7s | %8s | %8s | %6s | %6s | %-11s |\n",
                "input (plain malloc host unless named)",
                "MB in", "MB out", "seconds", "MB/s", "ns/msg", "peak KiB", "/floor", "/ICU", "x prose");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(56, '-').c_str(), std::string(9, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str(), std::string(9, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(8, '-').c_str(),
                std::string(8, '-').c_str(), std::string(13, '-').c_str());
    const Row *prose = Find(rows, "scaling: 1 MB");
    for (const Row &row : rows) PrintRow(row, anchors.floorMBs, anchors.icuMBs, prose);
}

// Time to the first message: from the first stdGetMessage call of a text to its first message.
void PrintFirstMessage(BenchTexts &texts, const Options &options) {
    struct First {
        double seconds;
    };
    Timing timing{options.quick ? 5 : 20, 0, options.quick ? 5 : 20};
    auto first = [&](const std::string &text) {
        return Best(timing, [&] {
                   return First{RunPipeline(text, "sentence", nullptr, HostKind::kPlainMalloc, true).firstMessage};
               }).seconds *
               1e6;
    };
    double small = first(texts.Text(TextKind::kSmall)), corpus = first(texts.Text(TextKind::kCorpus));
    double noBreak = first(texts.Text(TextKind::kNoBreak));
    std::printf("Time to the first message: %.1f us on the 1 MB corpus, %.1f us on the 10 MB corpus "
                "(%.2f x), %.1f us on the 60 KB sentence without a break\n",
                small, corpus, corpus / small, noBreak);
}

const char *Verdict(bool held) { return held ? "holds" : "MISSED"; }

// The time per message in the word and spell read modes through the plain-malloc host, on this
// machine, before the per-message work was made cheaper; the target is half of each.
constexpr double kWordNsBefore = 220;
constexpr double kSpellNsBefore = 160;

// Tagged text and the user dictionary against prose through the same host.
void PrintHostTargets(const std::vector<Row> &rows) {
    const Row *prose = Find(rows, "scaling: 1 MB");
    const Row *offeredProse = Find(rows, "1 MB, offered buffers");
    if (offeredProse) {
        for (const char *name : {"1 MB, a tag every 5 words, offered buffers", "1 MB, SSML-style, offered buffers"}) {
            const Row *tagged = Find(rows, name);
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
}

void PrintSpeedTargets(const std::vector<Row> &rows, const Anchors &anchors) {
    const Row *main10 = Find(rows, "corpus 10 MB, sentence mode");
    const Row *warm10 = Find(rows, "corpus 10 MB, sentence mode, warm free lists");
    const Row *word = Find(rows, "1 MB, word read mode");
    const Row *spell = Find(rows, "1 MB, spell read mode");
    const Row *warmWord = Find(rows, "1 MB, word read mode, warm free lists");
    const Row *warmSpell = Find(rows, "1 MB, spell read mode, warm free lists");
    const Row *offered10 = Find(rows, "corpus 10 MB, sentence mode, offered buffers");
    if (main10 && anchors.measured) {
        double mbs = MBs(*main10), icu = anchors.icuMBs, floor = anchors.floorMBs;
        std::printf("Corpus, plain malloc host: %.2f x ICU (target 1.0: %s; not below 0.95: %s), %.2f x the flex floor "
                    "(target 1.5: %s)",
                    mbs / icu, Verdict(mbs >= icu), Verdict(mbs >= 0.95 * icu), mbs / floor, Verdict(mbs >= 1.5 * floor));
        if (warm10) std::printf("; warm free lists: %.2f x ICU, %.2f x the floor", MBs(*warm10) / icu, MBs(*warm10) / floor);
        std::printf("\n");
    }
    if (offered10 && anchors.measured) {
        double mbs = MBs(*offered10), icu = anchors.icuMBs, floor = anchors.floorMBs;
        std::printf("Corpus, buffer-offering host: %.2f x ICU (target 1.5: %s), %.2f x the flex floor (target 2.0: %s)\n",
                    mbs / icu, Verdict(mbs >= 1.5 * icu), mbs / floor, Verdict(mbs >= 2.0 * floor));
    }
    PrintHostTargets(rows);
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
}

void PrintScalingTargets(const std::vector<Row> &rows, const Options &options) {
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
                    options.quick ? "10" : "100", 100 * (slowest / fastest - 1), Verdict(slowest <= 1.15 * fastest),
                    lowestPeak / 1024, highestPeak / 1024);
    const Row *prose = Find(rows, "scaling: 1 MB");
    if (!prose) return;
    double worst = 0;
    for (const Row &row : rows)
        if (row.group == Group::Pathological) worst = std::max(worst, RelativeToProse(row, *prose));
    if (worst > 0)
        std::printf("Pathological inputs: at most %.2f x the time per byte of prose (target 3: %s; a spelled "
                    "region per output byte)\n",
                    worst, Verdict(worst <= 3));
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: tpp_bench CORPUS-10MB CORPUS-1MB [--quick] [--only TEXT] [--rounds N] [--once] [--no-pin]\n");
        return 2;
    }
    if (!ParseOptions(argc, argv, options)) return 2;
    Timing timing = TimingOf(options);
    BenchTexts texts(ReadFile(argv[1]), ReadFile(argv[2]));
    const std::string &corpus = texts.Text(TextKind::kCorpus), &small = texts.Text(TextKind::kSmall);

    // The probe is the two anchors on 1 MB, neither of them the module.
    CpuChoice cpu;
    if (options.pin) {
        IcuAnchor probeAnchor;
        cpu = PinToFastestCpu([&] { return RunFloor(small) + probeAnchor.Run(small).seconds; });
    }
    std::printf("Run on %s\n", DescribeCpuChoice(cpu).c_str());
    Anchors anchors = options.only.empty() ? MeasureAnchors(corpus, options, timing) : Anchors{};

    std::vector<Row> rows;
    for (const InputRow &input : InputRows()) {
        if (!options.only.empty() && std::string(input.name).find(options.only) == std::string::npos) continue;
        if (options.quick && input.text == TextKind::kLarge) continue;
        rows.push_back(MeasureRow(input, texts, anchors, timing, options));
    }
    PrintTable(rows, anchors);
    std::printf("\n");
    if (options.only.empty()) PrintFirstMessage(texts, options);
    if (options.only.empty() || options.only == "threads") {
        LeaveCpu();  // the threads go where the system puts them
        PrintThreadScaling(corpus, options.quick ? 1 : 5);
        ReturnToCpu(cpu);
    }
    PrintSpeedTargets(rows, anchors);
    PrintScalingTargets(rows, options);
    PrintDenseTextTable(small, options.quick, options.once, options.only);
    PrintWorstCaseTable(small, options.quick, options.only);
    return 0;
}
