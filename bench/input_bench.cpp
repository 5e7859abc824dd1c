// Benchmark of the input layer: the corpus as UTF-8 text and as an SSML document through the
// layer and the module, against the module reading the corpus itself, through a host of plain
// malloc and through the host that offers its buffers back. Prints one row each.
// Usage: tpp_input_bench CORPUS.txt [ROUNDS [ssml|text [offering]]]   (one row alone, for a profiler)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "quilla60.h"
#include "quilla60_input.h"
#include "tools/host-kit/callback_table.h"
#include "tools/host-kit/characters.h"
#include "tools/host-kit/module_loader.h"
#include "tools/host-kit/offering_host.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Text {
    const std::string *bytes;
    size_t position = 0;
};

// The host's bytes in 8 KB pieces, for the module directly or for the layer.
int32_t TPP_CDECL ModuleRead(void *user, char *buffer, int32_t *count) {
    auto *text = static_cast<Text *>(user);
    if (text->position >= text->bytes->size()) return TPP_READ_END;
    size_t n = std::min<size_t>({text->bytes->size() - text->position, static_cast<size_t>(*count), 8192});
    std::memcpy(buffer, text->bytes->data() + text->position, n);
    text->position += n;
    *count = static_cast<int32_t>(n);
    return TPP_OK;
}

int32_t TPP_CDECL LayerPull(void *user, void *buffer, size_t capacity, size_t *count) {
    auto *text = static_cast<Text *>(user);
    if (text->position >= text->bytes->size()) return TPP_READ_END;
    size_t n = std::min<size_t>({text->bytes->size() - text->position, capacity, 8192});
    std::memcpy(buffer, text->bytes->data() + text->position, n);
    text->position += n;
    *count = n;
    return TPP_OK;
}

void *TPP_CDECL Allocate(void *, uint32_t size, int32_t) { return std::malloc(size); }
void *TPP_CDECL Reallocate(void *, void *block, uint32_t size) { return std::realloc(block, size); }
void TPP_CDECL Free(void *, void *block) { std::free(block); }
OutputEvent *TPP_CDECL NewEvent(void *) { return static_cast<OutputEvent *>(std::calloc(1, sizeof(OutputEvent))); }

const host_kit::ModuleExports &Module() {
    static host_kit::ModuleExports exports;
    static host_kit::Library library;
    if (!exports.open) {
        std::string missing;
        if (!library.Load(host_kit::ModuleBesideProgram()) ||
            !host_kit::ResolveExports(library, host_kit::ExportSet::Std, exports, missing)) {
            std::fprintf(stderr, "input bench: cannot load the module: %s%s\n", library.Error().c_str(), missing.c_str());
            std::exit(3);
        }
    }
    return exports;
}

// The messages of an open instance through a host of plain malloc and free: two buffers and
// every event record allocated anew for each message.
long MallocMessages(int32_t handle) {
    long messages = 0;
    for (;;) {
        MessageBuffers record{};
        record.count = 2;
        OutputEvent *events = nullptr;
        int32_t status = Module().getMessage(handle, &record, &events);
        while (events) {
            OutputEvent *next = events->next;
            std::free(events);
            events = next;
        }
        for (MessageSlot &slot : record.slots) std::free(slot.data);
        if (status != TPP_OK) return messages;
        ++messages;
    }
}

// The host that offers its buffers back and keeps its event records on a free list.
enum class Host { kMalloc, kOffering };

// Seconds for one text through the module, read by the layer when layer is set; the messages in count.
double RunOnce(const std::string &bytes, bool layer, long &messages, Host kind = Host::kMalloc) {
    Text text{&bytes};
    tppin_source *source = layer ? tppin_open_pull(nullptr, &LayerPull, &text) : nullptr;
    host_kit::CallbackTable table(&text);
    if (layer) {
        table.SetReader(&tppin_read_text);
        table.userData[TPP_READ_TEXT] = source;
    } else {
        table.SetReader(&ModuleRead);
    }
    table.SetAllocate(&Allocate);
    table.SetReallocate(&Reallocate);
    table.SetFree(&Free);
    table.SetNewEvent(&NewEvent);
    table.SetEventCompanion();
    auto started = Clock::now();
    host_kit::OfferingHost offering(Module().getMessage);
    if (kind == Host::kOffering) offering.Install(table);
    int32_t buffers = 2;
    int32_t handle = Module().open(&buffers, table.callbacks, table.userData, TPP_TABLE_SIZE, nullptr, nullptr);
    if (handle <= 0) {
        std::fprintf(stderr, "input bench: stdOpen failed\n");
        std::exit(3);
    }
    if (kind == Host::kMalloc) {
        messages = MallocMessages(handle);
    } else {
        messages = 0;
        while (offering.Next(handle).status == TPP_OK) ++messages;
    }
    Module().close(handle);
    offering.Release();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    tppin_close(source);
    return seconds;
}

// The text as UTF-8: each byte above 0x7F of the Windows-1252 corpus as its character, the five
// bytes without one as the C1 controls of the same number.
std::string AsUtf8(const std::string &windows) {
    std::string out;
    out.reserve(windows.size() + windows.size() / 50);
    for (unsigned char b : windows) host_kit::AppendUtf8(out, host_kit::Windows1252Character(b, b));
    return out;
}

// The UTF-8 text as an SSML document: every sentence (up to ". ") in <s> and a <prosody>, the
// rate changing from one to the next; markup characters escaped.
std::string AsSsml(const std::string &utf8) {
    static const char *const rates[3] = {"fast", "slow", "medium"};
    std::string out = "<?xml version=\"1.0\"?>\n<speak version=\"1.1\">\n";
    out.reserve(utf8.size() * 3 / 2);
    size_t sentence = 0;
    auto open = [&] {
        out += "<s><prosody rate=\"";
        out += rates[sentence++ % 3];
        out += "\">";
    };
    open();
    for (size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;  // a lone CR stays a line end
        else out += c;
        if (c == '.' && i + 1 < utf8.size() && utf8[i + 1] == ' ') {
            out += "</prosody></s>";
            open();
        }
    }
    out += "</prosody></s>\n</speak>\n";
    return out;
}

struct Measured {
    double best = 1e30;
    long messages = 0;
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tpp_input_bench CORPUS.txt [ROUNDS [ssml|text [offering]]]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "input bench: cannot read %s\n", argv[1]);
        return 3;
    }
    const std::string corpus((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string utf8 = AsUtf8(corpus);
    const std::string ssml = AsSsml(utf8);

    // One row alone, for a profiler.
    if (argc > 3) {
        const bool isSsml = std::strcmp(argv[3], "ssml") == 0;
        const Host host = argc > 4 && std::strcmp(argv[4], "offering") == 0 ? Host::kOffering : Host::kMalloc;
        const std::string &text = isSsml ? ssml : utf8;
        Measured row;
        for (int round = 0; round < rounds; ++round) row.best = std::min(row.best, RunOnce(text, true, row.messages, host));
        std::printf("%s: %.1f MB/s\n", isSsml ? "SSML" : "UTF-8 text", text.size() / 1e6 / row.best);
        return 0;
    }

    // Every run in turn, each round, so that all meet the machine in the same state; each text
    // through both hosts, the host of plain malloc and the one that offers its buffers back.
    Measured module[2], layerText[2], layerSsml[2];
    const Host hosts[2] = {Host::kMalloc, Host::kOffering};
    for (int round = 0; round < rounds; ++round) {
        for (int h = 0; h < 2; ++h) {
            long messages = 0;
            module[h].best = std::min(module[h].best, RunOnce(corpus, false, messages, hosts[h]));
            module[h].messages = messages;
            layerText[h].best = std::min(layerText[h].best, RunOnce(utf8, true, messages, hosts[h]));
            layerText[h].messages = messages;
            layerSsml[h].best = std::min(layerSsml[h].best, RunOnce(ssml, true, messages, hosts[h]));
            layerSsml[h].messages = messages;
        }
    }
    auto mbs = [](size_t bytes, double seconds) { return bytes / 1e6 / seconds; };
    std::printf("%-60s %9s %9s %10s %s\n", "input layer (best of rounds)", "MB", "MB/s", "messages", "against");
    for (int h = 0; h < 2; ++h) {
        const char *host = h == 0 ? "malloc host" : "offering host";
        double moduleMBs = mbs(corpus.size(), module[h].best);
        double textMBs = mbs(utf8.size(), layerText[h].best);
        double ssmlMBs = mbs(ssml.size(), layerSsml[h].best);
        std::printf("%-60s %9.2f %9.1f %10ld\n", (std::string(host) + ": module alone, corpus as Windows-1252").c_str(),
                    corpus.size() / 1e6, moduleMBs, module[h].messages);
        std::printf("%-60s %9.2f %9.1f %10ld %.2fx the module's time (at most 1.30)\n",
                    (std::string(host) + ": layer and module, corpus as UTF-8").c_str(), utf8.size() / 1e6, textMBs,
                    layerText[h].messages, layerText[h].best / module[h].best);
        std::printf("%-60s %9.2f %9.1f %10ld %.2f of prose's MB/s (at least 0.50)\n",
                    (std::string(host) + ": layer and module, SSML, <s> and <prosody>").c_str(), ssml.size() / 1e6,
                    ssmlMBs, layerSsml[h].messages, ssmlMBs / textMBs);
    }
    return 0;
}
