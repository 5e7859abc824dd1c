// Benchmark: the whole pipeline through the exports, as a host drives it, against two anchors
// measured in the same run (ICU's sentence segmentation and a counting flex scanner).
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/floor_counts.h"
#include "quilla60.h"

#undef yyFlexLexer
#define yyFlexLexer FloorFlexLexer
#include <FlexLexer.h>

FloorCounts gFloorCounts;

namespace {

const std::string ESC = "\x1b";

// ---- a plain host: malloc with a size header, live and peak bytes counted ----

struct BenchHost {
    size_t live = 0, peak = 0;
    const std::string *text = nullptr;
    size_t position = 0;
    std::unordered_map<std::string, std::string> dictionary;
};

void *TPP_CDECL HostAllocate(void *user, uint32_t size, int32_t) {
    auto *host = static_cast<BenchHost *>(user);
    auto *raw = static_cast<size_t *>(std::malloc(size + 16));
    if (!raw) return nullptr;
    raw[0] = size;
    host->live += size;
    host->peak = std::max(host->peak, host->live);
    return reinterpret_cast<char *>(raw) + 16;
}

void TPP_CDECL HostFree(void *user, void *block) {
    if (!block) return;
    auto *raw = reinterpret_cast<size_t *>(static_cast<char *>(block) - 16);
    static_cast<BenchHost *>(user)->live -= raw[0];
    std::free(raw);
}

void *TPP_CDECL HostReallocate(void *user, void *block, uint32_t size) {
    auto *host = static_cast<BenchHost *>(user);
    if (!block) return HostAllocate(user, size, TPP_ALLOC_WORKING);
    auto *raw = reinterpret_cast<size_t *>(static_cast<char *>(block) - 16);
    size_t old = raw[0];
    auto *grown = static_cast<size_t *>(std::realloc(raw, size + 16));
    if (!grown) return nullptr;
    grown[0] = size;
    host->live = host->live - old + size;
    host->peak = std::max(host->peak, host->live);
    return reinterpret_cast<char *>(grown) + 16;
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

OutputEvent *TPP_CDECL HostNewEvent(void *) {
    return static_cast<OutputEvent *>(std::calloc(1, sizeof(OutputEvent)));
}

void TPP_CDECL HostCompanion() {}

int32_t TPP_CDECL HostLookup(void *user, const char *word, char *answer, uint16_t *length) {
    auto *host = static_cast<BenchHost *>(user);
    auto found = host->dictionary.find(word);
    if (found == host->dictionary.end()) return TPP_DICT_NOT_FOUND;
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

PipelineRun RunPipeline(const std::string &text, const char *readMode, const BenchHost &prototype) {
    BenchHost host = prototype;
    host.text = &text;
    TppCallback callbacks[TPP_TABLE_SIZE] = {};
    void *userData[TPP_TABLE_SIZE];
    for (auto &entry : userData) entry = &host;
    callbacks[TPP_READ_TEXT] = reinterpret_cast<TppCallback>(&HostRead);
    callbacks[TPP_ALLOCATE] = reinterpret_cast<TppCallback>(&HostAllocate);
    callbacks[TPP_REALLOCATE] = reinterpret_cast<TppCallback>(&HostReallocate);
    callbacks[TPP_FREE] = reinterpret_cast<TppCallback>(&HostFree);
    callbacks[TPP_NEW_EVENT] = reinterpret_cast<TppCallback>(&HostNewEvent);
    callbacks[TPP_EVENT_COMPANION] = reinterpret_cast<TppCallback>(&HostCompanion);
    if (!host.dictionary.empty()) callbacks[TPP_USER_DICTIONARY] = reinterpret_cast<TppCallback>(&HostLookup);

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
            std::free(event);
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

template <typename Fn>
double Best(int rounds, Fn fn) {
    double best = 1e100;
    for (int i = 0; i < rounds; ++i) best = std::min(best, fn());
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

std::unordered_map<std::string, std::string> FrequentWords(const std::string &text, size_t count) {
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
    std::unordered_map<std::string, std::string> dictionary;
    for (size_t i = 0; i < ranked.size() && i < count; ++i) {
        std::string answer = ranked[i].second;
        std::transform(answer.begin(), answer.end(), answer.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        dictionary[ranked[i].second] = answer;
    }
    return dictionary;
}

std::string Repeat(const std::string &text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

struct Row {
    std::string name;
    size_t bytes;
    PipelineRun run;
};

void PrintRow(const Row &row, double floorMBs, double icuMBs) {
    double mb = row.bytes / 1e6;
    double mbs = mb / row.run.seconds;
    std::printf("| %-34s | %8.2f | %8.3f | %8.1f | %10.0f | %9zu | %6.2f | %6.2f |\n", row.name.c_str(), mb,
                row.run.seconds, mbs, row.run.messages / row.run.seconds, row.run.peak / 1024, mbs / floorMBs,
                mbs / icuMBs);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tpp_bench CORPUS-10MB CORPUS-1MB [--quick]\n");
        return 2;
    }
    bool quick = argc > 3 && std::strcmp(argv[3], "--quick") == 0;
    int rounds = quick ? 1 : 3;
    std::string corpus = ReadFile(argv[1]);
    std::string small = ReadFile(argv[2]);
    BenchHost plain;

    // Anchors on the full corpus.
    icu::UnicodeString utf16 = ToUtf16(corpus);
    long sentences = 0;
    double icuSeconds = Best(rounds, [&] { return RunIcu(utf16, sentences); });
    double floorSeconds = Best(rounds, [&] { return RunFloor(corpus); });
    double icuMBs = corpus.size() / 1e6 / icuSeconds;
    double floorMBs = corpus.size() / 1e6 / floorSeconds;

    auto best = [&](const std::string &text, const char *mode, const BenchHost &host, int n) {
        PipelineRun bestRun;
        bestRun.seconds = 1e100;
        for (int i = 0; i < n; ++i) {
            PipelineRun run = RunPipeline(text, mode, host);
            if (run.seconds < bestRun.seconds) bestRun = run;
        }
        return bestRun;
    };

    std::vector<Row> rows;
    rows.push_back({"corpus 10 MB, sentence mode", corpus.size(), best(corpus, "sentence", plain, rounds)});
    std::string tagged = WithTags(small);
    rows.push_back({"1 MB, a tag every 5 words", tagged.size(), best(tagged, "sentence", plain, rounds)});
    rows.push_back({"1 MB, word read mode", small.size(), best(small, "word", plain, rounds)});
    rows.push_back({"1 MB, spell read mode", small.size(), best(small, "spell", plain, rounds)});
    std::string spelled = WithSpelledRegions(small);
    rows.push_back({"1 MB, SPELL=ON every 20th sentence", spelled.size(), best(spelled, "sentence", plain, rounds)});
    BenchHost withDictionary;
    withDictionary.dictionary = FrequentWords(small, 1000);
    rows.push_back({"1 MB, user dictionary of 1,000 words", small.size(), best(small, "sentence", withDictionary, rounds)});

    // Scaling.
    rows.push_back({"scaling: 1 MB", small.size(), best(small, "sentence", plain, rounds)});
    rows.push_back({"scaling: 10 MB", corpus.size(), rows[0].run});
    if (!quick) {
        std::string large = Repeat(corpus, 10);
        rows.push_back({"scaling: 100 MB", large.size(), best(large, "sentence", plain, 1)});
    }

    // Pathological inputs.
    std::string noBreak;
    while (noBreak.size() < 60000) noBreak += "word and another word ";
    rows.push_back({"60 KB sentence without a break", noBreak.size(), best(noBreak, "sentence", plain, rounds)});
    std::string region = ESC + "\\SPELL=ON\\" + small.substr(0, 60000) + ESC + "\\SPELL=OFF\\";
    Row regionRow{"60 KB SPELL=ON region", region.size(), best(region, "sentence", plain, rounds)};
    rows.push_back(regionRow);
    std::string tags;
    for (int i = 0; i < 10000; ++i) tags += ESC + "R" + std::to_string(i % 9 + 1);
    rows.push_back({"10,000 tags in a row", tags.size(), best(tags, "sentence", plain, rounds)});
    std::string lineEnds(1000000, '\n');
    rows.push_back({"1 MB of line ends", lineEnds.size(), best(lineEnds, "sentence", plain, rounds)});

    std::printf("Anchors on the 10 MB corpus: flex floor %.1f MB/s (%ld words), ICU sentences %.1f MB/s (%ld breaks)\n\n",
                floorMBs, gFloorCounts.words, icuMBs, sentences);
    std::printf("| %-34s | %8s | %8s | %8s | %10s | %9s | %6s | %6s |\n", "input", "MB", "seconds", "MB/s",
                "messages/s", "peak KiB", "/floor", "/ICU");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(12, '-').c_str(),
                std::string(11, '-').c_str(), std::string(8, '-').c_str(), std::string(8, '-').c_str());
    for (const Row &row : rows) PrintRow(row, floorMBs, icuMBs);

    double prosePerByte = rows[6].run.seconds / rows[6].bytes;
    std::printf("\nTime per input byte relative to 1 MB of prose:");
    for (size_t i = rows.size() - 4; i < rows.size(); ++i)
        std::printf(" %s %.2f;", rows[i].name.c_str(), rows[i].run.seconds / rows[i].bytes / prosePerByte);
    std::printf(" SPELL=ON region per output byte %.2f\n",
                regionRow.run.seconds / regionRow.run.outputBytes / prosePerByte);
    return 0;
}
