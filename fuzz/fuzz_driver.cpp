// The fuzz host: the case's reader, dictionary and failures around the test host, and the checks.
#include "fuzz/fuzz_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/sample_texts.h"
#include "tests/host/test_host.h"
#include "tests/reference/reference_module.h"

namespace {

[[noreturn]] void Broken(const char *what, long detail) {
    std::fprintf(stderr, "fuzz: invariant broken: %s (%ld)\n", what, detail);
    std::fflush(stderr);
    std::abort();
}

void Require(bool holds, const char *what, long detail = 0) {
    if (!holds) Broken(what, detail);
}

constexpr long kAnswerBudget = 140000;     // answer bytes per case, so that huge answers stay few
constexpr size_t kMaxEvents = 1 << 20;     // more in one list means a cycle
constexpr int kGiveUpAfterFailures = 8;    // failure statuses in a row while failures are sticky

enum class Inside { Nothing, GetMessage, OtherExport };

// One case's host: the test host's tracking allocator and events behind checking wrappers,
// and a reader and a user dictionary that follow the case, serving text (the case's served text,
// made once by the caller, and kept by it while the host lives). It drives the module api and, given a record, notes there what every
// export call gave.
class FuzzHost {
public:
    FuzzHost(const FuzzCase &fuzzCase, const std::string &text, const ModuleApi &api, HostRecord *record = nullptr)
        : api_(api), record_(record), case_(fuzzCase), text_(&text) {
        for (int i = 0; i < TPP_TABLE_SIZE; ++i) {
            hostCallbacks_[i] = host_.callbacks[i];
            hostUserData_[i] = host_.userData[i];
            table_[i] = host_.callbacks[i];
            tableUserData_[i] = this;
        }
        table_[TPP_READ_TEXT] = reinterpret_cast<TppCallback>(&Read);
        table_[TPP_ALLOCATE] = reinterpret_cast<TppCallback>(&Allocate);
        table_[TPP_REALLOCATE] = reinterpret_cast<TppCallback>(&Reallocate);
        table_[TPP_FREE] = reinterpret_cast<TppCallback>(&Free);
        table_[TPP_NEW_EVENT] = reinterpret_cast<TppCallback>(&NewEvent);
        table_[TPP_USER_DICTIONARY] =
            (fuzzCase.flags & FuzzCase::kDictionary) ? reinterpret_cast<TppCallback>(&Lookup) : nullptr;
    }

    TestHost &Host() { return host_; }
    const ModuleApi &Api() const { return api_; }
    bool Recording() const { return record_ != nullptr; }
    void Note(const std::string &call, const HostMessage &result) {
        if (record_) record_->push_back({call, result});
    }
    void Note(const std::string &call, int32_t status) {
        if (!record_) return;
        HostMessage result;
        result.status = status;
        Note(call, result);
    }
    const std::string &Text() const { return *text_; }
    long AnsweredBytes() const { return answeredBytes_; }
    // What the module asked of the reader: the calls and the room offered at each.
    void NoteReaderRequests() {
        Note("reader calls", static_cast<int32_t>(readerCalls_));
        Note("digest of the reader's requests", static_cast<int32_t>(requestDigest_));
    }

    // A new text from its start, without answers planned for the last one; text outlives the host.
    void Serve(const std::string &text) {
        text_ = &text;
        position_ = 0;
        pauseNext_ = emptyNext_ = false;
    }
    void PauseReader() { pauseNext_ = true; }
    void EmptyPiece() { emptyNext_ = true; }
    void DictionaryOn(bool on) { dictionaryOn_ = on; }

    // Every export call goes through here, so that callbacks can tell where they run.
    template <typename Call>
    int32_t Export(Inside where, Call call) {
        Require(inside_ == Inside::Nothing, "an export called from inside a callback");
        inside_ = where;
        int32_t status = call();
        inside_ = Inside::Nothing;
        return status;
    }

    int32_t Open() {
        int32_t buffers = 0;
        int32_t handle = Export(Inside::OtherExport, [&] {
            return api_.open(&buffers, table_, tableUserData_, TPP_TABLE_SIZE, nullptr, nullptr);
        });
        Require(buffers == 2, "stdOpen did not store 2", buffers);
        Note("stdOpen", handle);
        return handle;
    }
    int32_t SetResources(int32_t handle) {
        int32_t status =
            Export(Inside::OtherExport, [&] { return api_.setResources(handle, table_, tableUserData_, TPP_TABLE_SIZE); });
        Note("stdSetResources", status);
        return status;
    }

private:
    static FuzzHost &From(void *user) { return *static_cast<FuzzHost *>(user); }
    template <typename Fn>
    Fn Original(int index) const {
        return reinterpret_cast<Fn>(hostCallbacks_[index]);
    }

    static int32_t TPP_CDECL Read(void *user, char *buffer, int32_t *count) {
        FuzzHost &self = From(user);
        Require(self.inside_ == Inside::GetMessage, "the reader called outside stdGetMessage");
        Require(*count >= 0 && *count <= 8192, "the reader asked for a count above 8192", *count);
        ++self.readerCalls_;
        self.requestDigest_ = (self.requestDigest_ ^ static_cast<uint32_t>(*count)) * 16777619u;
        if (self.pauseNext_) {
            self.pauseNext_ = false;
            return TPP_READ_NO_INPUT;
        }
        if (self.emptyNext_) {
            self.emptyNext_ = false;
            *count = 0;
            return 0;
        }
        if (self.position_ >= self.text_->size()) {
            *count = 100;  // a count beside -5 means nothing
            return TPP_READ_END;
        }
        size_t n = self.text_->size() - self.position_;
        uint8_t piece = self.case_.pieces[self.pieceIndex_++ % 4];
        if (piece && piece < n) n = piece;
        if (n > static_cast<size_t>(*count)) n = static_cast<size_t>(*count);
        std::memcpy(buffer, self.text_->data() + self.position_, n);
        self.position_ += n;
        *count = static_cast<int32_t>(n);
        return static_cast<int32_t>(self.pieceIndex_ % 3);  // any status but -2 and -5 is success
    }

    static void *TPP_CDECL Allocate(void *user, uint32_t size, int32_t flags) {
        FuzzHost &self = From(user);
        Require(self.inside_ != Inside::Nothing, "allocate called outside the exports");
        Require(flags == TPP_ALLOC_WORKING || flags == TPP_ALLOC_MESSAGE_BUFFER, "allocate with unknown flags", flags);
        Require(flags != TPP_ALLOC_MESSAGE_BUFFER || size == TPP_MESSAGE_BUFFER_SIZE,
                "a message buffer of another size than 1280", size);
        return self.Original<TppAllocateFn>(TPP_ALLOCATE)(self.hostUserData_[TPP_ALLOCATE], size, flags);
    }
    static void *TPP_CDECL Reallocate(void *user, void *block, uint32_t size) {
        FuzzHost &self = From(user);
        Require(self.inside_ != Inside::Nothing, "reallocate called outside the exports");
        return self.Original<TppReallocateFn>(TPP_REALLOCATE)(self.hostUserData_[TPP_REALLOCATE], block, size);
    }
    static void TPP_CDECL Free(void *user, void *block) {
        FuzzHost &self = From(user);
        Require(self.inside_ != Inside::Nothing, "free called outside the exports");
        self.Original<TppFreeFn>(TPP_FREE)(self.hostUserData_[TPP_FREE], block);
    }
    static OutputEvent *TPP_CDECL NewEvent(void *user) {
        FuzzHost &self = From(user);
        Require(self.inside_ == Inside::GetMessage, "newEvent called outside stdGetMessage");
        return self.Original<TppNewEventFn>(TPP_NEW_EVENT)(self.hostUserData_[TPP_NEW_EVENT]);
    }

    // Each looked-up form picks an answer by its hash; most forms are not found.
    static int32_t TPP_CDECL Lookup(void *user, const char *word, char *answer, uint16_t *answerLength) {
        FuzzHost &self = From(user);
        Require(self.inside_ == Inside::GetMessage, "the user dictionary called outside stdGetMessage");
        Require(word && answer && answerLength, "the user dictionary called with a null argument");
        if (!self.dictionaryOn_) return TPP_DICT_NOT_FOUND;
        uint32_t hash = 2166136261u;
        for (const char *p = word; *p; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
        size_t index = hash % 4;
        if (index >= self.case_.answers.size()) return TPP_DICT_NOT_FOUND;
        const FuzzAnswer &entry = self.case_.answers[index];
        if (entry.result != TPP_DICT_FOUND) return entry.result;
        std::string bytes = entry.Bytes();
        if (self.answeredBytes_ + static_cast<long>(bytes.size()) > kAnswerBudget) return TPP_DICT_NOT_FOUND;
        self.answeredBytes_ += static_cast<long>(bytes.size());
        std::memcpy(answer, bytes.data(), bytes.size());
        *answerLength = static_cast<uint16_t>(bytes.size());
        return TPP_DICT_FOUND;
    }

    TestHost host_;
    const ModuleApi &api_;
    HostRecord *record_;
    long readerCalls_ = 0;
    uint32_t requestDigest_ = 2166136261u;  // of the room offered at each reader call, in order
    const FuzzCase &case_;
    const std::string *text_;
    size_t position_ = 0, pieceIndex_ = 0;
    bool pauseNext_ = false, emptyNext_ = false, dictionaryOn_ = true;
    long answeredBytes_ = 0;
    Inside inside_ = Inside::Nothing;
    TppCallback hostCallbacks_[TPP_TABLE_SIZE];
    void *hostUserData_[TPP_TABLE_SIZE];
    TppCallback table_[TPP_TABLE_SIZE];
    void *tableUserData_[TPP_TABLE_SIZE];
};

// A delivered message, reduced to what the check text compares.
// Walks an event list handed over with a message: bounded, known kinds, the header first.
size_t CheckEvents(const OutputEvent *events) {
    size_t n = 0;
    for (const OutputEvent *e = events; e; e = e->next, ++n) {
        Require(n < kMaxEvents, "the event list does not end");
        bool known = e->kind == TPP_EVENT_HEADER || e->kind == TPP_EVENT_WORD || e->kind == TPP_EVENT_BOOKMARK ||
                     e->kind == TPP_EVENT_PROSODY || e->kind == TPP_EVENT_PAUSE || e->kind == TPP_EVENT_WAIT;
        Require(known, "an event of unknown kind", e->kind);
        Require(e->kind != TPP_EVENT_HEADER || n == 0, "a header event after the first", static_cast<long>(n));
    }
    return n;
}

enum class Buffers { Module, Offered, OneSlot, NoEventPointer, SmallFirst, SmallSecond };

// One stdGetMessage: checks the status, the record and the events, and releases all of it as
// the host owns it.
int32_t GetMessage(FuzzHost &fuzz, int32_t handle, Buffers buffers, std::string *description = nullptr) {
    TestHost &host = fuzz.Host();
    MessageBuffers record{};
    record.count = buffers == Buffers::OneSlot ? 1 : 2;
    bool offered = buffers == Buffers::Offered || buffers == Buffers::SmallFirst || buffers == Buffers::SmallSecond;
    if (offered) {
        record.slots[0].size = buffers == Buffers::SmallFirst ? TPP_MESSAGE_BUFFER_SIZE - 1 : 2000;
        record.slots[1].size = buffers == Buffers::SmallSecond ? TPP_MESSAGE_BUFFER_SIZE - 1 : TPP_MESSAGE_BUFFER_SIZE;
        for (MessageSlot &slot : record.slots) slot.data = host.HostAllocate(static_cast<uint32_t>(slot.size));
    }
    void *given[2] = {record.slots[0].data, record.slots[1].data};
    OutputEvent *events = nullptr;
    OutputEvent **eventPointer = buffers == Buffers::NoEventPointer ? nullptr : &events;
    int32_t status = fuzz.Export(Inside::GetMessage, [&] { return fuzz.Api().getMessage(handle, &record, eventPointer); });

    switch (buffers) {
        case Buffers::Module:
        case Buffers::Offered:
            Require(status == TPP_OK || status == TPP_E_NO_INPUT || status == TPP_E_INVALID || status == TPP_E_END ||
                        status == TPP_E_BUFFER,
                    "stdGetMessage returned a status it may not", status);
            // A well-formed request fails only when memory does.
            Require((status != TPP_E_INVALID && status != TPP_E_BUFFER) || host.FailureReached(),
                    "stdGetMessage failed without an allocation failure", status);
            break;
        case Buffers::OneSlot:
        case Buffers::NoEventPointer:
            Require(status == TPP_E_INVALID || status == TPP_E_END, "a malformed request not refused with -3", status);
            break;
        case Buffers::SmallFirst:
        case Buffers::SmallSecond:
            Require(status == TPP_E_BUFFER || status == TPP_E_END, "a small buffer not refused with -8", status);
            break;
    }
    bool delivered = status == TPP_OK || status == TPP_E_NO_INPUT;
    int32_t size = 0;
    if (delivered) {
        size = record.slots[0].size;
        Require(record.slots[1].size == size, "the two slots report different lengths", record.slots[1].size);
        Require(size >= 0 && size < TPP_MESSAGE_BUFFER_SIZE, "a message length outside 0..1279", size);
        Require(status == TPP_OK || size == 0, "a message length with -2", size);
        Require(size == 0 || (record.slots[0].data && record.slots[1].data), "a message length without buffers", size);
    }
    if (offered) {
        Require(record.slots[0].data == given[0] && record.slots[1].data == given[1], "an offered buffer was replaced");
        Require(record.allocated == 0, "allocated counts an offered buffer", record.allocated);
    } else {
        // Buffers pass to the host only with text; after a refusal they stay as allocated, 1280 bytes.
        int held = (record.slots[0].data != nullptr) + (record.slots[1].data != nullptr);
        Require(record.allocated == held, "allocated does not count the buffers in the record", record.allocated);
        Require(!delivered || size > 0 || held == 0, "buffers kept for a message without text", held);
        for (const MessageSlot &slot : record.slots)
            Require(delivered || !slot.data || slot.size == TPP_MESSAGE_BUFFER_SIZE,
                    "a buffer kept after a refusal without its size", slot.size);
    }
    if (status != TPP_OK) Require(events == nullptr, "events handed over with a failure status", status);
    CheckEvents(events);
    if (size > 0) {
        // Buffer 1 counts the events at each position, from the position of the first event.
        std::vector<uint8_t> expected(static_cast<size_t>(size), 0);
        for (const OutputEvent *e = events; e; e = e->next) {
            uint32_t index = static_cast<uint32_t>(e->outStart) - static_cast<uint32_t>(events->outStart);
            if (index < static_cast<uint32_t>(size)) ++expected[index];
        }
        auto *counts = static_cast<const uint8_t *>(record.slots[1].data);
        for (int32_t i = 0; i < size; ++i)
            Require(counts[i] == expected[static_cast<size_t>(i)], "buffer 1 miscounts the events at a position", i);
    }
    // The copy only where it is described or recorded.
    if (description || fuzz.Recording()) {
        HostMessage received = CopyMessage(status, record, size, events);
        if (description) *description = Describe(received);
        if (fuzz.Recording()) fuzz.Note("stdGetMessage, buffers " + std::to_string(static_cast<int>(buffers)), received);
    }
    host.FreeEvents(events);
    for (MessageSlot &slot : record.slots) host.HostFree(slot.data);
    return status;
}

int32_t Command(FuzzHost &fuzz, int32_t handle, std::vector<const char *> argv, int32_t outLength = 0,
                char *out = nullptr) {
    int32_t status = fuzz.Export(Inside::OtherExport, [&] {
        return fuzz.Api().command(handle, static_cast<int32_t>(argv.size()), argv.data(), outLength, out);
    });
    if (!fuzz.Recording()) return status;
    std::string call = "stdCommand";
    for (const char *word : argv) call += std::string(" ") + word;
    HostMessage result;
    result.status = status;
    if (out && outLength > 0 && status == TPP_OK) result.text.assign(out, strnlen(out, static_cast<size_t>(outLength)));
    fuzz.Note(call, result);
    return status;
}

// The commands a script may give, each with the only status it may get.
void RunCommand(FuzzHost &fuzz, int32_t handle, unsigned which) {
    static const char *const kModes[] = {"spell", "word", "sentence", "terminator"};
    int32_t expected = TPP_OK, status;
    char out[12];
    std::memset(out, 0x55, sizeof out);
    switch (which % 16) {
        case 0: case 1: case 2: case 3:
            status = Command(fuzz, handle, {"set", "readmode", kModes[which % 4]});
            break;
        case 4: status = Command(fuzz, handle, {"set", "readmode", "Spell"}), expected = TPP_E_INVALID; break;
        case 5: {
            status = Command(fuzz, handle, {"get", "readmode"}, 11, out);
            Require(std::memchr(out, 0, 11) != nullptr, "get readmode wrote no name");
            bool known = !std::strcmp(out, "unknown");
            for (const char *mode : kModes) known |= !std::strcmp(out, mode);
            Require(known, "get readmode wrote an unknown name");
            break;
        }
        case 6:
            status = Command(fuzz, handle, {"get", "readmode"}, 10, out), expected = TPP_E_INVALID;
            Require(static_cast<uint8_t>(out[0]) == 0x55, "a refused get wrote its buffer");
            break;
        case 7: status = Command(fuzz, handle, {"Ms", "65535"}); break;
        case 8: status = Command(fuzz, handle, {"Ms", "0"}); break;
        case 9: status = Command(fuzz, handle, {"Ms", "-1"}); break;
        case 10: status = Command(fuzz, handle, {"reset"}); break;
        case 11: status = Command(fuzz, handle, {}), expected = TPP_E_INVALID; break;
        case 12: status = Command(fuzz, handle, {"bogus"}), expected = TPP_E_INVALID; break;
        case 13: status = Command(fuzz, handle, {"Ms", "1", "2"}), expected = TPP_E_INVALID; break;
        case 14: status = Command(fuzz, handle, {"Ms", " +6abc"}); break;
        default: status = Command(fuzz, handle, {"set", "readmode"}), expected = TPP_E_INVALID; break;
    }
    Require(status == expected, "a command got another status than it may", status);
}

void Disarm(TestHost &host) {
    host.FailAllocationAt(0);
    host.FailReallocationAt(0);
    host.FailEventAt(0);
}

// Reads the check text as a fresh instance would and describes every message.
std::vector<std::string> ReadCheckText(FuzzHost &fuzz, int32_t handle, Buffers buffers) {
    Require(Command(fuzz, handle, {"set", "readmode", "sentence"}) == TPP_OK, "set readmode refused");
    Require(Command(fuzz, handle, {"Ms", "65529"}) == TPP_OK, "Ms refused");
    fuzz.DictionaryOn(false);
    fuzz.Serve(kCheckText);
    std::vector<std::string> messages;
    for (long calls = 0;; ++calls) {
        Require(calls < 1000, "the check text does not end");
        std::string description;
        int32_t status = GetMessage(fuzz, handle, buffers, &description);
        if (status == TPP_E_END) break;
        messages.push_back(description);
    }
    return messages;
}

// The check text as a fresh instance of the module reads it, once per module.
std::vector<std::string> ReadCheckTextFresh(const ModuleApi &api) {
    static const FuzzCase plain;
    FuzzHost fuzz(plain, plain.ServedText(), api);
    int32_t handle = fuzz.Open();
    Require(handle > 0, "no instance for the reference reading", handle);
    std::vector<std::string> messages = ReadCheckText(fuzz, handle, Buffers::Module);
    Require(fuzz.Export(Inside::OtherExport, [&] { return api.close(handle); }) == TPP_OK, "stdClose failed");
    return messages;
}

const std::vector<std::string> &CheckReference(const ModuleApi &api) {
    static const ModuleApi *first = &api;
    static const std::vector<std::string> firstReading = ReadCheckTextFresh(api);
    if (&api == first) return firstReading;
    static const std::vector<std::string> secondReading = ReadCheckTextFresh(api);
    return secondReading;
}

void CloseAndCheck(FuzzHost &fuzz, int32_t handle) {
    TestHost &host = fuzz.Host();
    int32_t status = fuzz.Export(Inside::OtherExport, [&] { return fuzz.Api().close(handle); });
    fuzz.Note("stdClose", status);
    Require(status == TPP_OK, "stdClose failed", status);
    Require(host.LiveBlocks() == 0, "blocks left live after stdClose", static_cast<long>(host.LiveBlocks()));
    Require(host.LiveEvents() == 0, "events handed out but never delivered", static_cast<long>(host.LiveEvents()));
    Require(host.Faults().empty(), host.Faults().empty() ? "" : host.Faults().front().c_str());

    // The handle is gone: every export refuses it and allocates nothing.
    MessageBuffers record{};
    record.count = 2;
    OutputEvent *events = nullptr;
    long allocations = host.Allocations();
    status = fuzz.Export(Inside::OtherExport, [&] { return fuzz.Api().getMessage(handle, &record, &events); });
    Require(status == TPP_E_HANDLE, "stdGetMessage took a closed handle", status);
    Require(!record.slots[0].data && !record.slots[1].data && !events, "a closed handle got buffers or events");
    Require(Command(fuzz, handle, {"reset"}) == TPP_E_HANDLE, "stdCommand took a closed handle");
    Require(fuzz.SetResources(handle) == TPP_E_HANDLE, "stdSetResources took a closed handle");
    status = fuzz.Export(Inside::OtherExport, [&] { return fuzz.Api().close(handle); });
    Require(status == TPP_E_HANDLE, "stdClose took a closed handle", status);
    Require(host.Allocations() == allocations, "a closed handle allocated");
}

}  // namespace

// Script steps, one byte each: the low 3 bits choose, the rest is a parameter.
//   0 get   1 get after a "no text now" answer   2 get with the other buffer policy
//   3 command   4 malformed get   5 stdSetResources   6 close mid-text and open anew
//   7 get after a reader answer of 0 bytes
// After the script the text is read to its end; then the check text, then stdClose. text is the
// case's served text. True when an allocation or reallocation failure struck: else the case ran
// as it would have without them.
namespace {

bool RunServedCase(const FuzzCase &fuzzCase, const std::string &text, const ModuleApi &api, HostRecord *record) {
    const std::vector<std::string> &reference = CheckReference(api);
    FuzzHost fuzz(fuzzCase, text, api, record);
    TestHost &host = fuzz.Host();
    bool sticky = (fuzzCase.failAllocationAt && (fuzzCase.sticky & 1)) ||
                  (fuzzCase.failReallocationAt && (fuzzCase.sticky & 2)) || (fuzzCase.failEventAt && (fuzzCase.sticky & 4));
    if (fuzzCase.failAllocationAt) host.FailAllocationAt(fuzzCase.failAllocationAt, fuzzCase.sticky & 1);
    int32_t handle = fuzz.Open();
    if (handle < 0) {
        Require(handle == TPP_E_OPEN, "stdOpen returned neither a handle nor -1", handle);
        Require(host.FailureReached(), "stdOpen failed without an allocation failure");
        Require(host.LiveBlocks() == 0, "a failed stdOpen left blocks live", static_cast<long>(host.LiveBlocks()));
        return true;
    }
    Require(handle <= 64, "a handle above 64", handle);
    if (fuzzCase.failReallocationAt)
        host.FailReallocationAt(host.Reallocations() + fuzzCase.failReallocationAt, fuzzCase.sticky & 2);
    if (fuzzCase.failEventAt) host.FailEventAt(host.EventsHandedOut() + fuzzCase.failEventAt, fuzzCase.sticky & 4);
    if (fuzzCase.eventMask) {
        std::string mask = std::to_string(fuzzCase.eventMask * 257);
        Require(Command(fuzz, handle, {"Ms", mask.c_str()}) == TPP_OK, "Ms refused");
    }

    Buffers policy = (fuzzCase.flags & FuzzCase::kOfferBuffers) ? Buffers::Offered : Buffers::Module;
    Buffers other = policy == Buffers::Offered ? Buffers::Module : Buffers::Offered;
    auto bound = [&] {
        return 1000 + static_cast<long>(fuzzCase.script.size()) +
               16 * (static_cast<long>(fuzz.Text().size()) + fuzz.AnsweredBytes());
    };
    bool ended = false;
    int failures = 0;
    size_t step = 0;
    for (long calls = 0; !ended; ++calls) {
        if (calls > bound()) {
            Require(sticky, "no end of text within the bound of calls", calls);
            break;
        }
        uint8_t op = step < fuzzCase.script.size() ? fuzzCase.script[step++] : 0;
        unsigned parameter = op >> 3;
        int32_t status = TPP_OK;
        switch (op & 7) {
            case 0: status = GetMessage(fuzz, handle, policy); break;
            case 1: fuzz.PauseReader(), status = GetMessage(fuzz, handle, policy); break;
            case 2: status = GetMessage(fuzz, handle, other); break;
            case 3: RunCommand(fuzz, handle, parameter); continue;
            case 4: {
                static const Buffers kMalformed[] = {Buffers::OneSlot, Buffers::NoEventPointer, Buffers::SmallFirst,
                                                     Buffers::SmallSecond};
                status = GetMessage(fuzz, handle, kMalformed[parameter % 4]);
                if (status != TPP_E_END) continue;
                break;
            }
            case 5: {
                int32_t installed = fuzz.SetResources(handle);
                Require(installed == TPP_OK || installed == TPP_E_BUSY, "stdSetResources with a complete table", installed);
                continue;
            }
            case 6:
                CloseAndCheck(fuzz, handle);
                handle = fuzz.Open();
                if (handle < 0) {
                    Require(handle == TPP_E_OPEN, "stdOpen returned neither a handle nor -1", handle);
                    Require(host.FailureReached(), "stdOpen failed without an allocation failure");
                    Require(host.LiveBlocks() == 0, "a failed stdOpen left blocks live",
                            static_cast<long>(host.LiveBlocks()));
                    return true;
                }
                Require(handle <= 64, "a handle above 64", handle);
                continue;
            default: fuzz.EmptyPiece(), status = GetMessage(fuzz, handle, policy); break;
        }
        if (status == TPP_E_END) ended = true;
        if (status == TPP_E_INVALID || status == TPP_E_BUFFER) {
            if (sticky && ++failures >= kGiveUpAfterFailures) break;
        } else {
            failures = 0;
        }
    }

    // With the failures over, the text must end and the instance read as a fresh one does.
    Disarm(host);
    for (long calls = 0; !ended; ++calls) {
        Require(calls <= bound(), "no end of text once the failures stopped", calls);
        ended = GetMessage(fuzz, handle, policy) == TPP_E_END;
    }
    Require(ReadCheckText(fuzz, handle, policy) == reference, "the check text reads differently after this case");
    CloseAndCheck(fuzz, handle);
    fuzz.NoteReaderRequests();
    return host.FailureReached();
}

// Bounds on what the case's text costs the reference build: its longest token (a token lies
// within a run of blanks, within a run of anything else, or, a long tag's rest, between the
// backslash after an ESC and the next backslash), and the sum of the squares of its runs of
// blanks and of its runs of other bytes that hold sentence punctuation. Within such a run a
// pattern may extend to the run's end next to a rule for one or a few bytes of it, so the
// reference build's automaton reads on to the run's end for every token in it; a run without
// punctuation (a long word or tag) is one token, read once a refill.
struct TextCost {
    size_t longest = 0;
    double runSquares = 0;
};

TextCost CostOfText(const std::string &text) {
    TextCost cost;
    size_t blanks = 0, others = 0, tagFrom = 0;
    bool inTag = false, punctuated = false;
    auto endRun = [&cost](size_t &run, bool counts) {
        if (counts) cost.runSquares += static_cast<double>(run) * static_cast<double>(run);
        run = 0;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool blank = c == ' ' || c == 0xA0 || c == '\t' || c == '\n' || c == '\r';
        if (blank) {
            endRun(others, punctuated);
            punctuated = false;
            ++blanks;
        } else {
            endRun(blanks, true);
            punctuated = punctuated || std::memchr("!.:;?", c, 5) != nullptr;
            ++others;
        }
        cost.longest = std::max({cost.longest, blanks, others});
        if (c == '\\') {
            if (inTag) cost.longest = std::max(cost.longest, i - tagFrom);
            inTag = i > 0 && text[i - 1] == '\x1b';
            tagFrom = i;
        }
    }
    endRun(blanks, true);
    endRun(others, punctuated);
    if (inTag) cost.longest = std::max(cost.longest, text.size() - tagFrom);
    return cost;
}

// The reference build reads one piece a refill, and every refill matches the token it is in
// again from its start; so does every "no text now" answer and every NUL. A case costs it about
// (refills + pauses + NULs) times its longest token, and the squares of its runs (CostOfText):
// cases above kReferenceSteps are left to the normal build, whose cost is linear.
bool WithinReach(const FuzzCase &fuzzCase, const std::string &text) {
    constexpr double kReferenceSteps = 4e6;
    size_t piece = 8192;
    for (uint8_t size : fuzzCase.pieces)
        if (size) piece = std::min<size_t>(piece, size);
    double nuls = static_cast<double>(std::count(text.begin(), text.end(), '\0'));
    double refills = static_cast<double>(text.size()) / static_cast<double>(piece) + 1;
    double pauses = static_cast<double>(fuzzCase.script.size());
    TextCost cost = CostOfText(text);
    return (refills + pauses + nuls) * static_cast<double>(cost.longest + 1) + cost.runSquares / 2 <= kReferenceSteps;
}

// The comparison on a case whose served text is text. fastRecord, when given, is the normal
// library's record of the case itself; it stands for the compared case's when no allocation or
// reallocation failure struck in it (fastFailed false) and the failures that were set did not
// make the case give up otherwise (sticky), since the compared case then runs the same calls.
std::string CompareServed(const FuzzCase &fuzzCase, const std::string &text, HostRecord *fastRecord,
                          bool fastFailed) {
    if (!WithinReach(fuzzCase, text)) return "";
    FuzzCase compared = ComparedCase(fuzzCase);
    bool memorySticky = (fuzzCase.failAllocationAt && (fuzzCase.sticky & 1)) ||
                        (fuzzCase.failReallocationAt && (fuzzCase.sticky & 2));
    bool sameSticky = !memorySticky || (fuzzCase.failEventAt && (fuzzCase.sticky & 4));
    bool same = compared.failAllocationAt == fuzzCase.failAllocationAt &&
                compared.failReallocationAt == fuzzCase.failReallocationAt;
    HostRecord fast, reference;
    if (fastRecord && (same || (!fastFailed && sameSticky)))
        fast = std::move(*fastRecord);
    else
        RunServedCase(compared, text, Module(), &fast);
    RunServedCase(compared, text, ReferenceModule(), &reference);
    return FirstDifference(fast, reference);
}

// True when this process compared the same compared case before (by a 64-bit hash of its
// encoding, which fixes every call and answer of both builds): about half of libFuzzer's
// mutations leave it as it was, among them every change of the failure counts alone, which the
// compared case leaves out. The hashes stand in one table allocated once, emptied when half
// full: a block allocated in a case and kept after it would make libFuzzer run the case again
// to look for a leak.
bool ComparedBefore(const FuzzCase &fuzzCase) {
    constexpr size_t kSlots = size_t{1} << 19;
    static std::vector<uint64_t> slots(kSlots, 0);  // 0: empty
    static size_t used = 0;
    uint64_t hash = 14695981039346656037u;
    for (char c : EncodeFuzzCase(ComparedCase(fuzzCase))) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211u;
    if (hash == 0) hash = 1;
    if (used >= kSlots / 2) {
        std::fill(slots.begin(), slots.end(), 0);
        used = 0;
    }
    for (size_t i = hash % kSlots;; i = (i + 1) % kSlots) {
        if (slots[i] == hash) return true;
        if (slots[i] == 0) {
            slots[i] = hash;
            ++used;
            return false;
        }
    }
}

}  // namespace

void RunFuzzCase(const FuzzCase &fuzzCase, const ModuleApi &api, HostRecord *record) {
    RunServedCase(fuzzCase, fuzzCase.ServedText(), api, record);
}

bool ReferenceWithinReach(const FuzzCase &fuzzCase) { return WithinReach(fuzzCase, fuzzCase.ServedText()); }

FuzzCase ComparedCase(const FuzzCase &fuzzCase) {
    FuzzCase compared = fuzzCase;
    compared.failAllocationAt = 0;
    compared.failReallocationAt = 0;
    return compared;
}

std::string CompareBothWays(const FuzzCase &fuzzCase, HostRecord *fastRecord) {
    return CompareServed(fuzzCase, fuzzCase.ServedText(), fastRecord, true);
}

void RunFuzzCaseBothWays(const FuzzCase &fuzzCase) {
    std::string text = fuzzCase.ServedText();
    HostRecord fast;
    bool failed = RunServedCase(fuzzCase, text, Module(), &fast);
    if (ComparedBefore(fuzzCase)) return;
    std::string difference = CompareServed(fuzzCase, text, &fast, failed);
    if (difference.empty()) return;
    std::fprintf(stderr, "fuzz: the fast paths and the reference build differ: %s\n", difference.c_str());
    std::fflush(stderr);
    std::abort();
}
