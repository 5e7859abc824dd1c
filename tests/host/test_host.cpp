// The test host's callbacks: a hostile tracking allocator, a piece-wise reader, events, dictionary.
#include "tests/host/test_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/host/module.h"

namespace {

constexpr size_t kHeader = 16;  // keeps blocks aligned for 64-bit fields
constexpr size_t kGuard = 8;
constexpr unsigned char kGuardByte = 0xFD;
constexpr unsigned char kFreshByte = 0xA5;
constexpr unsigned char kDeadByte = 0xDD;

// Steps from the address handed to the module back to the one malloc returned; valid only for
// pointers that HostAllocate made.
unsigned char *Raw(void *block) { return static_cast<unsigned char *>(block) - kHeader; }

}  // namespace

TestHost::TestHost() : CallbackTable(this) {
    SetReader(host_kit::Through<&TestHost::DoRead>);
    SetAllocate(host_kit::Through<&TestHost::DoAllocate>);
    SetReallocate(host_kit::Through<&TestHost::DoReallocate>);
    SetFree(host_kit::Through<&TestHost::DoFree>);
    SetNewEvent(host_kit::Through<&TestHost::DoNewEvent>);
    SetEventCompanion();
    SetUserDictionary(host_kit::Through<&TestHost::DoLookup>);
}

// Blocks are freed through Raw because live_ is keyed by the address handed out, 16 bytes past the
// start of the allocation; event records have no header and are freed directly.
TestHost::~TestHost() {
    for (auto &entry : live_) std::free(Raw(entry.first));
    for (auto &entry : liveEvents_) std::free(entry.first);
}

// n is 1-based, since the call counter is raised before it is compared; 0 or less turns the
// failure off. With n = 3, only the third allocation fails, or the third and all later ones when
// sticky.
void TestHost::FailAllocationAt(long n, bool sticky) {
    failAllocationAt_ = n;
    failAllocationSticky_ = sticky;
}

void TestHost::FailReallocationAt(long n, bool sticky) {
    failReallocationAt_ = n;
    failReallocationSticky_ = sticky;
}

void TestHost::FailEventAt(long n, bool sticky) {
    failEventAt_ = n;
    failEventSticky_ = sticky;
}

// Compares the whole flags value for equality, so a block with additional bits set is not counted.
size_t TestHost::LiveBlocksWithFlags(int32_t flags) const {
    size_t n = 0;
    for (auto &entry : live_) n += entry.second.flags == flags;
    return n;
}

// Lays out header, block and guard in one allocation: for size 10, malloc gets 34 bytes, the block
// starts at offset 16 and the guard fills offsets 26 to 33. The non-zero fill keeps code from
// passing by luck when it expects zeroed memory. A size of 0 still yields a non-null block.
void *TestHost::HostAllocate(uint32_t size, int32_t flags) {
    auto *raw = static_cast<unsigned char *>(std::malloc(kHeader + size + kGuard));
    if (!raw) return nullptr;
    std::memset(raw + kHeader, kFreshByte, size);
    std::memset(raw + kHeader + size, kGuardByte, kGuard);
    void *block = raw + kHeader;
    live_[block] = Block{size, flags};
    liveBytes_ += size;
    if (liveBytes_ > peakLiveBytes_) peakLiveBytes_ = liveBytes_;
    return block;
}

// Looks the pointer up before touching memory, so a foreign pointer or a second free is recorded
// in faults_ and nothing is read or released.
void TestHost::HostFree(void *block) {
    if (!block) return;
    auto found = live_.find(block);
    if (found == live_.end()) {
        char text[64];
        std::snprintf(text, sizeof text, "free of a block not live: %p", block);
        faults_.push_back(text);
        return;
    }
    // Copied now because the erase below invalidates found.
    uint32_t size = found->second.size;
    unsigned char *raw = Raw(block);
    for (size_t i = 0; i < kGuard; ++i)
        if (raw[kHeader + size + i] != kGuardByte) {
            faults_.push_back("guard bytes overwritten behind a block of " + std::to_string(size));
            // One fault per block is enough, however many guard bytes differ.
            break;
        }
    std::memset(raw + kHeader, kDeadByte, size);
    liveBytes_ -= size;
    live_.erase(found);
    std::free(raw);
}

void *TestHost::DoAllocate(uint32_t size, int32_t flags) {
    ++allocations_;
    // Logged before the failure check, so refused requests appear in log_ too.
    log_.push_back(Block{size, flags});
    if (failAllocationAt_ > 0 &&
        (allocations_ == failAllocationAt_ || (failAllocationSticky_ && allocations_ > failAllocationAt_))) {
        failureReached_ = true;
        return nullptr;
    }
    return HostAllocate(size, flags);
}

void *TestHost::DoReallocate(void *block, uint32_t size) {
    ++reallocations_;
    if (failReallocationAt_ > 0 && (reallocations_ == failReallocationAt_ ||
                                    (failReallocationSticky_ && reallocations_ > failReallocationAt_))) {
        failureReached_ = true;
        return nullptr;
    }
    // A null block makes this a plain allocation, which goes round DoAllocate and so leaves
    // allocations_ and log_ unchanged.
    if (!block) return HostAllocate(size, TPP_ALLOC_WORKING);
    auto found = live_.find(block);
    if (found == live_.end()) {
        faults_.push_back("reallocate of a block not live");
        return nullptr;
    }
    // Always move, so that a stale pointer shows at once.
    Block old = found->second;
    void *moved = HostAllocate(size, old.flags);
    // On failure the old block stays live and unchanged, still owned by the caller.
    if (!moved) return nullptr;
    std::memcpy(moved, block, old.size < size ? old.size : size);
    // Freed only after the copy, so both blocks briefly count towards peakLiveBytes_; this also
    // checks the old block's guard bytes.
    HostFree(block);
    return moved;
}

void TestHost::DoFree(void *block) {
    // Null frees are counted here and not in HostFree, so the host's own cleanup in Get does not
    // add to them.
    if (!block) {
        ++nullFrees_;
        return;
    }
    HostFree(block);
}

// Rewinds the reading position and piece cycle, but leaves pieceLimit_ and endAvailable_ as they
// were.
void TestHost::SetText(const std::string &text, std::vector<size_t> pieces, bool stall) {
    text_ = text;
    pieces_ = std::move(pieces);
    pieceIndex_ = 0;
    position_ = 0;
    stall_ = stall;
    stallPending_ = false;
}

// Hands out the text in pieces, each cut to the piece size, the remaining text and the caller's
// room. With "Hello", pieces 1, 2, 3 and ample room, the calls deliver 1, 2 and 2 bytes, then
// report the end.
int32_t TestHost::DoRead(char *buffer, int32_t *count) {
    ++readerCalls_;
    // Multiplying after each XOR makes the digest depend on the order of the requested sizes as
    // well as their values.
    requestDigest_ = (requestDigest_ ^ static_cast<uint32_t>(*count)) * 16777619u;
    // Tested before the stall, so no stall is reported between the last piece and the end.
    if (position_ >= text_.size()) {
        if (!endAvailable_) return TPP_READ_NO_INPUT;
        return TPP_READ_END;
    }
    if (pieceLimit_ == 0) return TPP_READ_NO_INPUT;
    if (stallPending_) {
        stallPending_ = false;
        return TPP_READ_NO_INPUT;
    }
    size_t n = text_.size() - position_;
    if (!pieces_.empty()) {
        size_t piece = pieces_[pieceIndex_ % pieces_.size()];
        // Advances even if the caller's room cuts the piece short; the next call uses the next
        // size, not the remainder.
        ++pieceIndex_;
        if (piece < n) n = piece;
    }
    if (n > static_cast<size_t>(*count)) n = static_cast<size_t>(*count);
    std::memcpy(buffer, text_.data() + position_, n);
    position_ += n;
    *count = static_cast<int32_t>(n);
    // SIZE_MAX stands for no limit and must not count down.
    if (pieceLimit_ != SIZE_MAX) --pieceLimit_;
    stallPending_ = stall_;
    return 0;
}

OutputEvent *TestHost::DoNewEvent() {
    ++eventsHandedOut_;
    if (failEventAt_ > 0 &&
        (eventsHandedOut_ == failEventAt_ || (failEventSticky_ && eventsHandedOut_ > failEventAt_)))
        return nullptr;
    // Zeroed memory gives the record a null next, so it ends a list until the module links it.
    auto *event = static_cast<OutputEvent *>(std::calloc(1, sizeof(OutputEvent)));
    if (event) liveEvents_[event] = true;
    return event;
}

void TestHost::FreeEvents(OutputEvent *head) {
    while (head) {
        // Read first, because head is gone after the free.
        OutputEvent *next = head->next;
        if (!liveEvents_.erase(head)) faults_.push_back("event record not handed out, or freed twice");
        std::free(head);
        head = next;
    }
}

void TestHost::AddWord(const std::string &word, const std::string &answer, int32_t result) {
    dictionary_[word] = {result, answer};
}

int32_t TestHost::DoLookup(const char *word, char *answer, uint16_t *answerLength) {
    // Recorded before the lookup, so words without an entry are listed too.
    wordsAsked_.push_back(word);
    auto found = dictionary_.find(word);
    if (found == dictionary_.end()) return dictionaryDefault_;
    if (found->second.first == TPP_DICT_FOUND) {
        // Copied by length without a terminator, since answers may hold control bytes; an empty
        // answer gives length 0.
        std::memcpy(answer, found->second.second.data(), found->second.second.size());
        *answerLength = static_cast<uint16_t>(found->second.second.size());
    }
    return found->second.first;
}

int32_t TestHost::Open() {
    int32_t buffers = 0;
    return Module().open(&buffers, callbacks, userData, TPP_TABLE_SIZE, nullptr, nullptr);
}

HostMessage TestHost::Get(int32_t handle) {
    MessageBuffers record{};
    record.count = 2;
    OutputEvent *events = nullptr;
    int32_t status = Module().getMessage(handle, &record, &events);
    bool delivered = status == TPP_OK || status == TPP_E_NO_INPUT;
    // Must come before the releases below, as it copies out of the buffers and event records they
    // free. Size 0 for other statuses leaves text and counts empty.
    HostMessage message = CopyMessage(status, record, delivered ? record.slots[0].size : 0, events);
    FreeEvents(events);
    for (auto &slot : record.slots) HostFree(slot.data);
    return message;
}

// Collects messages until a status other than TPP_OK, which is kept as the last element so the
// caller sees how reading ended. Only consecutive stalls count: with maxStalls 2, the third in a
// row is appended and ends the loop.
std::vector<HostMessage> TestHost::ReadAll(int32_t handle, size_t maxMessages, int maxStalls) {
    std::vector<HostMessage> messages;
    int stalls = 0;
    while (messages.size() < maxMessages) {
        HostMessage message = Get(handle);
        if (message.status == TPP_E_NO_INPUT) {
            if (++stalls > maxStalls) {
                messages.push_back(message);
                break;
            }
            continue;
        }
        stalls = 0;
        if (message.status != TPP_OK) {
            messages.push_back(message);
            break;
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

// Builds one line for comparing and printing. Only non-zero counts appear, as index:count; an
// event of kind 3, value 7, output 4+0 and source 5+4 reads " 3=7@4+0/5+4".
std::string Describe(const HostMessage &message) {
    std::string out = std::to_string(message.status) + " \"" + Visible(message.text) + "\" counts";
    for (size_t i = 0; i < message.counts.size(); ++i)
        if (message.counts[i]) out += " " + std::to_string(i) + ":" + std::to_string(message.counts[i]);
    out += " events";
    for (const OutputEvent &e : message.events)
        out += " " + std::to_string(e.kind) + "=" + std::to_string(e.value) + "@" + std::to_string(e.outStart) +
               "+" + std::to_string(e.outLen) + "/" + std::to_string(e.srcStart) + "+" + std::to_string(e.srcLen);
    return out;
}

HostMessage CopyMessage(int32_t status, const MessageBuffers &record, int32_t size, const OutputEvent *events) {
    HostMessage message;
    message.status = status;
    if (size > 0 && record.slots[0].data && record.slots[1].data) {
        message.text.assign(static_cast<const char *>(record.slots[0].data), static_cast<size_t>(size));
        auto *counts = static_cast<const uint8_t *>(record.slots[1].data);
        // Slot 1 holds one count byte per text byte, so the same size serves both.
        message.counts.assign(counts, counts + size);
    }
    for (const OutputEvent *event = events; event; event = event->next) {
        message.events.push_back(*event);
        // The original records are freed after the copy, so a kept link would dangle.
        message.events.back().next = nullptr;
    }
    return message;
}
