// tpp_trace: drives texts through the exports and records everything a host sees (every
// callback call with its arguments, every status, message text, count buffer and event), one
// digest per run. Two builds of the module must give the same digests; --dump prints the record.
//
// Usage: tpp_trace [--dump] [--outputs] [--generated N] [--first SEED] [--save DIR] [--mode MODE]
//                  [--no-dictionary] [FILE...]
//   --outputs leaves out the module's working memory (allocate with flags 2, reallocate, and
//             the free of such blocks): for builds that differ only in how they use it
//   --save writes each generated text to DIR/NAME.txt, to be looked at with tppcat
//   --mode runs every piece size, pause and buffer choice in read mode MODE (sentence, word,
//          spell or terminator) instead of each run's own
//   --no-dictionary gives the module no user dictionary callback, as a host without one does
//          (the module then takes paths it cannot take while every word may be looked up)
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "quilla60.h"
#include "tests/host/random_text.h"
#include "tools/host-kit/callback_table.h"

namespace {

const std::string ESC = "\x1b";

// Collects the record and its FNV-1a digest; blocks are named by the order of their allocation.
struct Trace {
    bool dump = false;
    bool outputs = false;  // working memory left out of the record
    uint64_t digest = 1469598103934665603ull;
    long lines = 0;
    std::string line;

    void Add(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        char text[256];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        line += text;
    }
    void AddBytes(const void *bytes, size_t n) {
        static const char kHex[] = "0123456789abcdef";
        const auto *b = static_cast<const uint8_t *>(bytes);
        for (size_t i = 0; i < n; ++i) {
            line += kHex[b[i] >> 4];
            line += kHex[b[i] & 15];
        }
    }
    void End() {
        for (unsigned char c : line) digest = (digest ^ c) * 1099511628211ull;
        digest = (digest ^ '\n') * 1099511628211ull;
        if (dump) std::printf("%s\n", line.c_str());
        line.clear();
        ++lines;
    }
};

// The host: blocks filled with garbage and named by allocation number, a reader that serves
// pieces and pauses, zeroed events, and a user dictionary; every call goes into the record.
struct TraceHost {
    Trace *trace;
    const std::string *text;
    size_t position = 0;
    size_t piece = 8192;
    int pauseEvery = 0;  // every so many reads answer "nothing now"
    int reads = 0;
    std::map<void *, long> names;  // live block -> allocation number
    long allocations = 0;
    std::map<std::string, std::string> dictionary;
    std::vector<OutputEvent *> events;

    long Name(void *block) {
        auto found = names.find(block);
        return found == names.end() ? -1 : found->second;
    }

    void *Allocate(uint32_t size, int32_t flags) {
        void *block = std::malloc(size ? size : 1);
        std::memset(block, 0xA5, size);  // a fresh block holds garbage
        if (trace->outputs && flags == TPP_ALLOC_WORKING) {
            names[block] = 0;  // not recorded
            return block;
        }
        names[block] = ++allocations;
        trace->Add("A%u/%d=%ld ", size, flags, allocations);
        return block;
    }

    void *Reallocate(void *block, uint32_t size) {
        long name = Name(block);
        void *grown = std::realloc(block, size ? size : 1);
        names.erase(block);
        names[grown] = name;
        if (!trace->outputs) trace->Add("R%ld/%u ", name, size);
        return grown;
    }

    void Free(void *block) {
        if (!block) {
            if (!trace->outputs) trace->Add("F0 ");
            return;
        }
        long name = Name(block);
        if (!trace->outputs || name != 0) trace->Add("F%ld ", name);
        names.erase(block);
        std::free(block);
    }

    int32_t Read(char *buffer, int32_t *count) {
        trace->Add("T%d ", *count);
        if (pauseEvery && ++reads % pauseEvery == 0) {
            *count = 0;
            return TPP_READ_NO_INPUT;
        }
        if (position >= text->size()) return TPP_READ_END;
        size_t n = std::min<size_t>({text->size() - position, static_cast<size_t>(*count), piece});
        std::memcpy(buffer, text->data() + position, n);
        position += n;
        *count = static_cast<int32_t>(n);
        return 0;
    }

    OutputEvent *NewEvent() {
        trace->Add("E ");
        auto *event = static_cast<OutputEvent *>(std::calloc(1, sizeof(OutputEvent)));
        events.push_back(event);
        return event;
    }

    int32_t Lookup(const char *word, char *answer, uint16_t *length) {
        trace->Add("D%s ", word);
        auto found = dictionary.find(word);
        if (found == dictionary.end()) return -1;
        if (found->second == "stop") return 0;
        std::memcpy(answer, found->second.data(), found->second.size());
        *length = static_cast<uint16_t>(found->second.size());
        return 1;
    }
};

struct RunOptions {
    const char *readMode;
    const char *mask;  // null: the default
    size_t piece;
    int pauseEvery;
    bool offerBuffers;
    bool dictionary = true;
};

// One text from stdOpen to stdClose; returns the run's digest.
uint64_t RunText(Trace &trace, const std::string &text, const RunOptions &options) {
    TraceHost host;
    host.trace = &trace;
    host.text = &text;
    host.piece = options.piece;
    host.pauseEvery = options.pauseEvery;
    host.dictionary = {{"Gloucester", "Gloster"},
                       {"NATO", "\x10/N A T O\x10/"},
                       {"TTS", "\x11/+text to speech\x11/+"},
                       {"twice", "two times"},
                       {"Smith", "stop"},
                       {"tilde", "\x11/~t i l d e\x11/~"},
                       {"long", std::string(300, 'L')}};
    host_kit::CallbackTable table(&host);
    table.SetReader(host_kit::Through<&TraceHost::Read>);
    table.SetAllocate(host_kit::Through<&TraceHost::Allocate>);
    table.SetReallocate(host_kit::Through<&TraceHost::Reallocate>);
    table.SetFree(host_kit::Through<&TraceHost::Free>);
    table.SetNewEvent(host_kit::Through<&TraceHost::NewEvent>);
    table.SetEventCompanion();
    if (options.dictionary) table.SetUserDictionary(host_kit::Through<&TraceHost::Lookup>);

    uint64_t before = trace.digest;
    trace.digest = 1469598103934665603ull;
    int32_t buffers = 0;
    int32_t handle = stdOpen(&buffers, table.callbacks, table.userData, TPP_TABLE_SIZE, nullptr, nullptr);
    trace.Add("open %d", handle);
    trace.End();
    const char *set[] = {"set", "readmode", options.readMode};
    trace.Add("readmode %d", stdCommand(handle, 3, set, 0, nullptr));
    trace.End();
    if (options.mask) {
        const char *mask[] = {"Ms", options.mask};
        trace.Add("mask %d", stdCommand(handle, 2, mask, 0, nullptr));
        trace.End();
    }
    std::vector<uint8_t> offered[2] = {std::vector<uint8_t>(1280, 0x5A), std::vector<uint8_t>(1280, 0x5A)};
    int waits = 0;
    for (long calls = 0; calls < 10000000; ++calls) {
        MessageBuffers record{};
        record.count = 2;
        if (options.offerBuffers)
            for (int slot = 0; slot < 2; ++slot) {
                record.slots[slot].size = 1280;
                record.slots[slot].data = offered[slot].data();
            }
        OutputEvent *events = nullptr;
        int32_t status = stdGetMessage(handle, &record, &events);
        trace.Add("get %d alloc %u size %d %d | ", status, record.allocated, record.slots[0].size, record.slots[1].size);
        int32_t size = record.slots[0].size;
        if (status == TPP_OK && size > 0 && size <= 1280) {
            trace.AddBytes(record.slots[0].data, static_cast<size_t>(size));
            trace.Add(" | ");
            trace.AddBytes(record.slots[1].data, static_cast<size_t>(size));
            // The whole count buffer, since the module zeroes all of it.
            if (options.offerBuffers) {
                trace.Add(" | ");
                trace.AddBytes(static_cast<uint8_t *>(record.slots[1].data) + size, 1280 - static_cast<size_t>(size));
            }
        }
        trace.End();
        for (OutputEvent *event = events; event; event = event->next) {
            trace.Add("  ev %d %d %d %d %d %08x", event->kind, event->srcStart, event->srcLen, event->outStart,
                      event->outLen, static_cast<uint32_t>(event->value));
            trace.End();
        }
        for (OutputEvent *event : host.events) std::free(event);
        host.events.clear();
        if (!options.offerBuffers)
            for (auto &slot : record.slots)
                if (slot.data) host.Free(slot.data);
        if (status == TPP_E_END) break;
        if (status == TPP_E_NO_INPUT && ++waits > 1000000) break;
        if (status != TPP_OK && status != TPP_E_NO_INPUT) break;
    }
    trace.Add("close %d", stdClose(handle));
    trace.End();
    uint64_t digest = trace.digest;
    trace.digest = before;
    return digest;
}

// A random text from a vocabulary of words, punctuation, line ends, special characters and
// every kind of tag, so that every in-band sequence, event and cut is met.
std::string Generated(unsigned seed, size_t tokens) {
    static const std::vector<std::string> kPieces = {
        "word", "and", "the", "Hello", "world", "NATO", "TTS", "Gloucester", "twice", "Smith", "tilde", "long",
        "Mr.", "e.g.", "etc.", "Dr.", "3.5", "12:30", "1234567", "(bracket)", "[x]", "a+b", "x_y", "$5", "50%",
        ". ", ". ", ", ", ": ", "; ", "! ", "? ", " ", " ", " ", "  ", "\t", "\n", "\r\n", "\n\n", "\r\n\r\n",
        "\"", "'", "\x80" "5", "Stra\xDF" "e", "caf\xE9", "\xC7", "\xB0", "\x93quoted\x94", "\xA0", "\x7f",
        std::string(70, 'x'), std::string(300, 'y'), std::string(200, '7'), "a,b", "x:y",
        ESC + "R5", ESC + "I3", ESC + "V7", ESC + "S3", ESC + "SF3", ESC + "SM5", ESC + "W4", ESC + "F",
        ESC + "P3", ESC + "B7", ESC + "T5", ESC + "Ta", ESC + "TC", ESC + "AF", ESC + "Ap", ESC + "N12",
        ESC + "H50", ESC + "%french", ESC + "\"", ESC + "@N", ESC + "@a", ESC + "M0", ESC + "M1", ESC + "M2",
        ESC + "M3", ESC + "/", ESC + "/+", ESC + "/~", ESC + "E", ESC + "C", ESC + "Q", ESC + "\\RATE=5\\",
        ESC + "\\SPELL=ON\\", ESC + "\\SPELL=OFF\\", ESC + "\\PRON=ADDR\\", ESC + "\\PRON=STD\\",
        ESC + "\\CHR=LOUD\\", ESC + "\\CHR=whisper\\", ESC + "\\RST\\", ESC + "\\PP=german\\", ESC + "\\PP=text\\",
        ESC + "\\POS=N\\", ESC + "\\MRK=5\\", ESC + "\\PAU=100\\", ESC + "\\TONE=c\\", ESC + "\\ART=P\\",
        ESC + "\\WAIT=3\\", ESC + "\\BEEP=4\\", ESC + "\\PRN=NATO\\", ESC + "\\VOL=2\\", ESC + "\\S=4\\",
        ESC + "\\SPK=F2\\", ESC + "\\ \"\\", ESC + "\\XYZ=1\\", ESC + "\\\\",
    };
    // One seed in four favours one piece, so that long runs of tags or spelled text occur.
    return RandomText(kPieces, seed, RandomTextShape{tokens, 0, 4});
}

std::string ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace

int main(int argc, char **argv) {
    Trace trace;
    int generated = 0, first = 0;
    std::string save;
    const char *mode = nullptr;  // every run's read mode, or null for each run's own
    bool dictionary = true;
    std::vector<std::pair<std::string, std::string>> texts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0)
            trace.dump = true;
        else if (std::strcmp(argv[i], "--outputs") == 0)
            trace.outputs = true;
        else if (std::strcmp(argv[i], "--generated") == 0 && i + 1 < argc)
            generated = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--first") == 0 && i + 1 < argc)
            first = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            save = argv[++i];
        else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc)
            mode = argv[++i];
        else if (std::strcmp(argv[i], "--no-dictionary") == 0)
            dictionary = false;
        else
            texts.push_back({argv[i], ReadFile(argv[i])});
    }
    for (int seed = first; seed < first + generated; ++seed)
        texts.push_back({"generated-" + std::to_string(seed), Generated(static_cast<unsigned>(seed), 100 + seed % 7 * 300)});
    // Long inputs at the limits: a sentence without a break, a spelled region, tags, line ends.
    if (generated > 0) {
        std::string noBreak;
        while (noBreak.size() < 70000) noBreak += "word and another word ";
        texts.push_back({"no-break", noBreak});
        std::string spelledText;
        while (spelledText.size() < 30000) spelledText += "Spell this, and ths \x80 1.5: ok. ";
        texts.push_back({"spelled-region", ESC + "\\SPELL=ON\\" + spelledText + ESC + "\\SPELL=OFF\\ after."});
        texts.push_back({"plus-region", ESC + "/+" + spelledText + ESC + "/+ after."});
        std::string tags;
        for (int i = 0; i < 3000; ++i) tags += ESC + "R" + std::to_string(i % 9 + 1) + ESC + "\"" + ESC + "P2";
        texts.push_back({"tags", tags + "text."});
        texts.push_back({"line-ends", std::string(20000, '\n') + "end"});
        texts.push_back({"digits", std::string(5000, '9')});
        texts.push_back({"euros", std::string(3000, '\x80')});
    }

    if (!save.empty())
        for (const auto &[name, text] : texts)
            if (name.find('/') == std::string::npos)
                std::ofstream(save + "/" + name + ".txt", std::ios::binary) << text;

    const RunOptions kOptions[] = {
        {"sentence", nullptr, 8192, 0, false}, {"word", "65535", 8192, 0, false},
        {"spell", nullptr, 8192, 0, true},     {"terminator", "65535", 7, 3, false},
        {"sentence", "65535", 1, 0, true},     {"sentence", nullptr, 7, 3, false},
        {"sentence", nullptr, 300, 2, true},
    };
    uint64_t all = 1469598103934665603ull;
    for (const auto &[name, text] : texts) {
        for (RunOptions options : kOptions) {
            if (mode) options.readMode = mode;
            options.dictionary = dictionary;
            // Byte-sized pieces only for the shorter texts.
            if (options.piece == 1 && text.size() > 200000) continue;
            if (trace.dump) std::printf("== %s %s %s %zu\n", name.c_str(), options.readMode, options.mask ? options.mask : "-", options.piece);
            uint64_t digest = RunText(trace, text, options);
            if (!trace.dump)
                std::printf("%016llx %s %s %s %zu\n", static_cast<unsigned long long>(digest), name.c_str(),
                            options.readMode, options.mask ? options.mask : "-", options.piece);
            all = (all ^ digest) * 1099511628211ull;
        }
    }
    std::printf("all %016llx (%ld lines)\n", static_cast<unsigned long long>(all), trace.lines);
    return 0;
}
