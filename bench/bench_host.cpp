// The benchmark's hosts and the loop that drives one text through the exports.
#include "bench/bench_host.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quilla60.h"
#include "tools/host-kit/callback_table.h"
#include "tools/host-kit/offering_host.h"

namespace {

using Clock = std::chrono::steady_clock;

// What both hosts share: the text and the reader's position, the dictionary.
struct HostText {
    const std::string *text = nullptr;
    size_t position = 0;
    const BenchDictionary *dictionary = nullptr;
    std::vector<std::string> *asked = nullptr;
};

int32_t TPP_CDECL HostRead(void *user, char *buffer, int32_t *count) {
    auto *host = static_cast<HostText *>(user);
    if (host->position >= host->text->size()) return TPP_READ_END;
    size_t n = std::min<size_t>({host->text->size() - host->position, static_cast<size_t>(*count), 8192});
    std::memcpy(buffer, host->text->data() + host->position, n);
    host->position += n;
    *count = static_cast<int32_t>(n);
    return 0;
}

int32_t Lookup(const BenchDictionary &dictionary, const char *word, char *answer, uint16_t *length) {
    auto found = dictionary.find(std::string_view(word));
    if (found == dictionary.end()) return TPP_DICT_NOT_FOUND;
    std::memcpy(answer, found->second.data(), found->second.size());
    *length = static_cast<uint16_t>(found->second.size());
    return TPP_DICT_FOUND;
}

int32_t TPP_CDECL HostLookup(void *user, const char *word, char *answer, uint16_t *length) {
    auto *host = static_cast<HostText *>(user);
    if (host->asked) host->asked->push_back(word);
    return Lookup(*host->dictionary, word, answer, length);
}

// ---- plain malloc: each callback is the C library's call and nothing else ----

void *TPP_CDECL PlainAllocate(void *, uint32_t size, int32_t) { return std::malloc(size); }
void *TPP_CDECL PlainReallocate(void *, void *block, uint32_t size) { return std::realloc(block, size); }
void TPP_CDECL PlainFree(void *, void *block) { std::free(block); }
OutputEvent *TPP_CDECL PlainNewEvent(void *) {
    return static_cast<OutputEvent *>(std::calloc(1, sizeof(OutputEvent)));
}

// ---- warm free lists: size classes, live and peak bytes counted ----

// Every block carries its size in a 16-byte header (which keeps the records aligned). Freed
// blocks up to kPooledLimit bytes go on a free list of their 16-byte class and are handed out
// again, so that the host's own cost per allocation is a few instructions. Live and peak bytes
// count the sizes the module asked for.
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

struct WarmHost {
    size_t live = 0, peak = 0;
    FreeBlock **pool = gPools.pool;
    FreeBlock *&events = gPools.events;
};

size_t ClassOf(size_t size) { return (size + 15) / 16; }
size_t &SizeOf(void *block) { return *reinterpret_cast<size_t *>(static_cast<char *>(block) - kHeader); }

void *TPP_CDECL WarmAllocate(void *user, uint32_t size, int32_t) {
    auto *host = static_cast<WarmHost *>(user);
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

void TPP_CDECL WarmFree(void *user, void *block) {
    if (!block) return;
    auto *host = static_cast<WarmHost *>(user);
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

void *TPP_CDECL WarmReallocate(void *user, void *block, uint32_t size) {
    if (!block) return WarmAllocate(user, size, TPP_ALLOC_WORKING);
    auto *host = static_cast<WarmHost *>(user);
    size_t old = SizeOf(block);
    if (size <= kPooledLimit && ClassOf(size) == ClassOf(old)) {
        SizeOf(block) = size;
        host->live = host->live - old + size;
        host->peak = std::max(host->peak, host->live);
        return block;
    }
    void *grown = WarmAllocate(user, size, TPP_ALLOC_WORKING);
    if (!grown) return nullptr;
    std::memcpy(grown, block, std::min<size_t>(old, size));
    WarmFree(user, block);
    return grown;
}

OutputEvent *TPP_CDECL WarmNewEvent(void *user) {
    auto *host = static_cast<WarmHost *>(user);
    void *record = host->events;
    if (record)
        host->events = host->events->next;
    else
        record = std::malloc(sizeof(OutputEvent));
    if (record) std::memset(record, 0, sizeof(OutputEvent));
    return static_cast<OutputEvent *>(record);
}

void WarmDropEvent(WarmHost &host, OutputEvent *event) {
    auto *freed = reinterpret_cast<FreeBlock *>(event);
    freed->next = host.events;
    host.events = freed;
}

// The message loop, with the host's way of releasing what each message hands over.
template <typename ReleaseEvent, typename ReleaseBuffer>
void GetMessages(int32_t handle, PipelineRun &run, Clock::time_point start, bool firstOnly,
                 ReleaseEvent releaseEvent, ReleaseBuffer releaseBuffer) {
    for (;;) {
        MessageBuffers record{};
        record.count = 2;
        OutputEvent *events = nullptr;
        int32_t status = stdGetMessage(handle, &record, &events);
        if (status == TPP_OK && run.messages == 0)
            run.firstMessage = std::chrono::duration<double>(Clock::now() - start).count();
        for (OutputEvent *event = events; event;) {
            OutputEvent *next = event->next;
            releaseEvent(event);
            ++run.events;
            event = next;
        }
        if (status == TPP_OK) {
            ++run.messages;
            run.outputBytes += static_cast<size_t>(record.slots[0].size);
        }
        for (auto &slot : record.slots) releaseBuffer(slot.data);
        if (status == TPP_E_END || (firstOnly && run.messages > 0)) break;
        if (status != TPP_OK) {
            std::fprintf(stderr, "bench: stdGetMessage gave %d\n", status);
            std::exit(1);
        }
    }
}

// The message loop of the buffer-offering host: its buffers and records stay with it.
void GetOfferedMessages(host_kit::OfferingHost &offering, int32_t handle, PipelineRun &run, Clock::time_point start,
                        bool firstOnly) {
    for (;;) {
        host_kit::OfferedMessage message = offering.Next(handle);
        if (message.status == TPP_OK && run.messages == 0)
            run.firstMessage = std::chrono::duration<double>(Clock::now() - start).count();
        for (const OutputEvent *event = message.events; event; event = event->next) ++run.events;
        if (message.status == TPP_OK) {
            ++run.messages;
            run.outputBytes += static_cast<size_t>(message.length);
        }
        if (message.status == TPP_E_END || (firstOnly && run.messages > 0)) break;
        if (message.status != TPP_OK) {
            std::fprintf(stderr, "bench: stdGetMessage gave %d\n", message.status);
            std::exit(1);
        }
    }
}

}  // namespace

namespace {

volatile long gLookupSink;
// The callback as the module reaches it: through a pointer the compiler cannot see through, so
// that the replay runs the host's own function, call and all, not a copy inlined into its loop.
TppUserDictionaryFn volatile gReplayedLookup = &HostLookup;
// A callback that does nothing, through the same loop: the replay's own cost, and the call's,
// which in the pipeline are the module's (it prepares and makes the call).
int32_t TPP_CDECL BareLookup(void *, const char *, char *, uint16_t *) { return TPP_DICT_NOT_FOUND; }
TppUserDictionaryFn volatile gBareLookup = &BareLookup;

// The best of rounds of the words, each handed to lookup in turn.
double BestReplay(TppUserDictionaryFn lookup, HostText &host, const std::vector<const char *> &words, int rounds) {
    double best = 0;
    char answer[1024];
    uint16_t length = 0;
    long found = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        for (const char *word : words) found += lookup(&host, word, answer, &length) == TPP_DICT_FOUND;
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (round == 0 || seconds < best) best = seconds;
    }
    gLookupSink = found;  // the lookups' answers are used, so the loop stays
    return best;
}

}  // namespace

double TimeLookups(const std::vector<std::string> &asked, const BenchDictionary &dictionary, int rounds) {
    // The words one after another in one block, NUL-terminated, in the order asked, as the text
    // they come from lies; not 32-byte string records spread over 7 MB, which would add the
    // fetching of those to the host's time.
    std::string block;
    for (const std::string &word : asked) block.append(word.c_str(), word.size() + 1);
    std::vector<const char *> words;
    words.reserve(asked.size());
    for (size_t at = 0; at < block.size(); at += std::strlen(block.data() + at) + 1) words.push_back(block.data() + at);
    HostText host;  // what the module's run gave the callback, without the record of the words
    host.dictionary = &dictionary;
    // The rounds of both in turn, so that a slower spell of the machine falls on both alike.
    double full = 0, bare = 0;
    for (int round = 0; round < rounds; ++round) {
        double f = BestReplay(gReplayedLookup, host, words, 1), b = BestReplay(gBareLookup, host, words, 1);
        if (round == 0 || f < full) full = f;
        if (round == 0 || b < bare) bare = b;
    }
    return full > bare ? full - bare : 0;
}

PipelineRun RunPipeline(const std::string &text, const char *readMode, const BenchDictionary *dictionary,
                        HostKind kind, bool firstOnly, std::vector<std::string> *asked) {
    HostText reader;
    reader.text = &text;
    reader.dictionary = dictionary;
    reader.asked = asked;
    WarmHost warm;
    void *memoryUser = kind == HostKind::kWarmFreeLists ? static_cast<void *>(&warm) : nullptr;

    host_kit::CallbackTable table(memoryUser);
    table.userData[TPP_READ_TEXT] = &reader;
    table.userData[TPP_USER_DICTIONARY] = &reader;
    table.SetReader(&HostRead);
    if (kind != HostKind::kWarmFreeLists) {
        table.SetAllocate(&PlainAllocate);
        table.SetReallocate(&PlainReallocate);
        table.SetFree(&PlainFree);
        table.SetNewEvent(&PlainNewEvent);
    } else {
        table.SetAllocate(&WarmAllocate);
        table.SetReallocate(&WarmReallocate);
        table.SetFree(&WarmFree);
        table.SetNewEvent(&WarmNewEvent);
    }
    table.SetEventCompanion();
    if (dictionary) table.SetUserDictionary(&HostLookup);
    host_kit::OfferingHost offering(&stdGetMessage);
    if (kind == HostKind::kOfferedBuffers) offering.Install(table);

    PipelineRun run;
    auto start = Clock::now();
    int32_t buffers = 0;
    int32_t handle = stdOpen(&buffers, table.callbacks, table.userData, TPP_TABLE_SIZE, nullptr, nullptr);
    if (handle < 1) {
        std::fprintf(stderr, "bench: stdOpen failed\n");
        std::exit(1);
    }
    const char *set[] = {"set", "readmode", readMode};
    stdCommand(handle, 3, set, 0, nullptr);
    auto firstCall = Clock::now();
    if (kind == HostKind::kPlainMalloc)
        GetMessages(handle, run, firstCall, firstOnly, [](OutputEvent *event) { std::free(event); },
                    [](void *block) { std::free(block); });
    else if (kind == HostKind::kWarmFreeLists)
        GetMessages(handle, run, firstCall, firstOnly, [&](OutputEvent *event) { WarmDropEvent(warm, event); },
                    [&](void *block) { WarmFree(&warm, block); });
    else
        GetOfferedMessages(offering, handle, run, firstCall, firstOnly);
    stdClose(handle);
    offering.Release();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peak = warm.peak;
    if (warm.live != 0) std::fprintf(stderr, "bench: %zu bytes still live after stdClose\n", warm.live);
    return run;
}
