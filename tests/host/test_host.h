// A host engine for tests: tracking allocator, piece-wise reader, event allocator, user dictionary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quilla60.h"
#include "tools/host-kit/callback_table.h"
#include "tools/host-kit/visible.h"

struct HostMessage {
    int32_t status = 0;
    std::string text;             // size bytes of buffer 0
    std::vector<uint8_t> counts;  // size bytes of buffer 1
    std::vector<OutputEvent> events;  // copies, next cleared
};

// The host is its own callback table (callbacks, userData) for stdOpen; entries can be changed
// before use.
class TestHost : public host_kit::CallbackTable {
public:
    TestHost();
    ~TestHost();
    TestHost(const TestHost &) = delete;
    TestHost &operator=(const TestHost &) = delete;

    // --- allocator ---
    struct Block {
        uint32_t size;
        int32_t flags;
    };
    // Fails the nth allocate (counting from 1) and, when sticky, every one after it.
    void FailAllocationAt(long n, bool sticky = false);
    void FailReallocationAt(long n, bool sticky = false);
    bool FailureReached() const { return failureReached_; }
    size_t LiveBlocks() const { return live_.size(); }
    size_t LiveBytes() const { return liveBytes_; }
    size_t PeakLiveBytes() const { return peakLiveBytes_; }
    size_t LiveBlocksWithFlags(int32_t flags) const;
    long Allocations() const { return allocations_; }
    long Reallocations() const { return reallocations_; }
    long NullFrees() const { return nullFrees_; }
    // Problems seen: double or foreign frees, overwritten guard bytes.
    const std::vector<std::string> &Faults() const { return faults_; }
    std::vector<Block> AllocationLog() const { return log_; }
    bool OwnsBlock(const void *block) const { return live_.count(const_cast<void *>(block)) != 0; }
    // The host's own use of its allocator (for offered buffers and freeing what it received).
    void *HostAllocate(uint32_t size, int32_t flags = TPP_ALLOC_MESSAGE_BUFFER);
    void HostFree(void *block);

    // --- reader ---
    // Serves text in pieces of the given sizes (cycled; empty: all at once). With stall, every
    // piece after the first is preceded by one "no text now" answer.
    void SetText(const std::string &text, std::vector<size_t> pieces = {}, bool stall = false);
    // Adds text to what the reader serves (for hosts that deliver as they go).
    void AppendText(const std::string &text) { text_ += text; }
    void EndText(bool ended) { endAvailable_ = ended; }  // false: answer -2 at the end instead of -5
    void SetPieceLimit(size_t piecesLeft) { pieceLimit_ = piecesLeft; }  // then -2 until raised
    long ReaderCalls() const { return readerCalls_; }
    // A digest of the room the module offered the reader at each call, in order.
    uint32_t RequestDigest() const { return requestDigest_; }
    size_t Served() const { return position_; }

    // --- events ---
    long EventsHandedOut() const { return eventsHandedOut_; }
    void FailEventAt(long n, bool sticky = false);
    void FreeEvents(OutputEvent *head);
    size_t LiveEvents() const { return liveEvents_.size(); }

    // --- user dictionary ---
    void AddWord(const std::string &word, const std::string &answer, int32_t result = TPP_DICT_FOUND);
    void SetDefaultAnswer(int32_t result) { dictionaryDefault_ = result; }
    const std::vector<std::string> &WordsAsked() const { return wordsAsked_; }
    void ClearWordsAsked() { wordsAsked_.clear(); }

    // --- driving the module through the exports ---
    int32_t Open();  // stdOpen with this table; the handle or -1
    // One stdGetMessage with both buffers asked from the module; the host frees what it receives.
    HostMessage Get(int32_t handle);
    // stdGetMessage until -5 (or an error); -2 answers are retried, up to maxStalls in a row.
    std::vector<HostMessage> ReadAll(int32_t handle, size_t maxMessages = 100000, int maxStalls = 1000);


private:
    void *DoAllocate(uint32_t size, int32_t flags);
    void *DoReallocate(void *block, uint32_t size);
    void DoFree(void *block);
    int32_t DoRead(char *buffer, int32_t *count);
    OutputEvent *DoNewEvent();
    int32_t DoLookup(const char *word, char *answer, uint16_t *answerLength);

    std::map<void *, Block> live_;
    std::vector<Block> log_;
    std::vector<std::string> faults_;
    size_t liveBytes_ = 0, peakLiveBytes_ = 0;
    long allocations_ = 0, reallocations_ = 0, nullFrees_ = 0;
    long failAllocationAt_ = 0, failReallocationAt_ = 0;
    bool failAllocationSticky_ = false, failReallocationSticky_ = false;
    bool failureReached_ = false;

    std::string text_;
    std::vector<size_t> pieces_;
    size_t pieceIndex_ = 0, position_ = 0, pieceLimit_ = SIZE_MAX;
    bool stall_ = false, stallPending_ = false, endAvailable_ = true;
    long readerCalls_ = 0;
    uint32_t requestDigest_ = 2166136261u;

    std::map<void *, bool> liveEvents_;
    long eventsHandedOut_ = 0, failEventAt_ = 0;
    bool failEventSticky_ = false;

    std::map<std::string, std::pair<int32_t, std::string>> dictionary_;
    int32_t dictionaryDefault_ = TPP_DICT_NOT_FOUND;
    std::vector<std::string> wordsAsked_;
};

// The bytes of a string made visible: printable ASCII as is, others as \xNN.
using host_kit::Visible;

// A message in one line, for comparisons that show the first difference: the status, the text
// made visible, the positions where buffer 1 counts events, and every event.
std::string Describe(const HostMessage &message);
// What one stdGetMessage handed over, copied: size bytes of both buffers (none when size is 0 or
// a buffer is missing) and every event, its next cleared.
HostMessage CopyMessage(int32_t status, const MessageBuffers &record, int32_t size, const OutputEvent *events);
