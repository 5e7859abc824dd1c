// A host's message loop that offers its two message buffers back with every call, and keeps
// the event records it hands the module on a free list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quilla60.h"
#include "tools/host-kit/callback_table.h"

namespace host_kit {

// What one call of OfferingHost::Next handed over. text and counts point into the host's two
// buffers, valid until the next call of Next (or Release), so the consumer takes what it needs
// before asking again. events: with the host's free list installed, its records, valid as long
// and not to be freed; otherwise the records of the table's own newEvent, the caller's to
// release. length is the message's length for TPP_OK, else 0.
struct OfferedMessage {
    int32_t status = TPP_E_INVALID;
    const char *text = nullptr;
    int32_t length = 0;
    const uint8_t *counts = nullptr;
    OutputEvent *events = nullptr;
};

// The loop an engine that cares about speed runs: one MessageBuffers record for the whole life
// of the host, its buffers offered again with their capacities put back into the size fields
// before every call, so that the module allocates them at most once; and event records taken
// from a free list (zeroed on every reuse) instead of calloc, each message's records going back
// to the list when the next message is asked for. Everything is released at the end.
//
//   OfferingHost host(&stdGetMessage);
//   host.Install(table);                  // before stdOpen: newEvent is the host's free list
//   for (;;) {
//       OfferedMessage m = host.Next(handle);
//       if (m.status == TPP_OK) Speak(m.text, m.length, m.counts, m.events);
//       else if (m.status != TPP_E_NO_INPUT) break;
//   }
//   stdClose(handle);
//   host.Release();                       // or the destructor
class OfferingHost {
public:
    using GetMessageFn = decltype(&stdGetMessage);

    // getMessage: the module's stdGetMessage, linked or resolved at run time. bufferCapacity 0:
    // the module allocates the two buffers (through the table's allocate, on the first message
    // with text) and they are offered back from then on. Otherwise the host allocates two buffers
    // of that many bytes itself and offers them from the first call; below
    // TPP_MESSAGE_BUFFER_SIZE the module refuses them with TPP_E_BUFFER.
    explicit OfferingHost(GetMessageFn getMessage, int32_t bufferCapacity = 0);
    // Release(): the table's free must still be callable.
    ~OfferingHost();
    OfferingHost(const OfferingHost &) = delete;
    OfferingHost &operator=(const OfferingHost &) = delete;

    // Makes the table's newEvent (with its user data) this host's free list, and takes the
    // table's free, as ReleaseBuffersThrough does. Before stdOpen or stdSetResources with the
    // table.
    void Install(CallbackTable &table);
    // Only takes the table's free, with its user data, for releasing the buffers that the module
    // allocates; the table keeps its own newEvent, and the records of each message are then the
    // caller's to release, as without this host. Again whenever the table's free changes.
    void ReleaseBuffersThrough(const CallbackTable &table);

    // Puts the last message's event records back on the free list (when the list is installed)
    // and the buffers' capacities back into the record, then asks the module for the next
    // message.
    OfferedMessage Next(int32_t handle);

    // The record as the last call left it (the module's lengths in the size fields), for a
    // host that checks the module's answers.
    const MessageBuffers &Record() const { return record_; }

    // Frees both buffers (the module's through the table's free, the host's own with its
    // allocator) and every event record, delivered or not. Next may be called again afterwards:
    // it starts with fresh buffers.
    void Release();

    // Event records made in all (in blocks of kRecordsPerBlock), and those on the free list.
    size_t EventRecords() const { return blocks_.size() * kRecordsPerBlock; }
    size_t SpareEventRecords() const { return spare_; }
    // Buffers the record holds now (0 to 2).
    int BuffersHeld() const;

    static constexpr size_t kRecordsPerBlock = 64;

private:
    enum class Owner { kNone, kModule, kHost };
    static constexpr int32_t kSpareKind = -1;  // the kind of a record on the free list

    OutputEvent *NewEvent();
    void Recycle(OutputEvent *events);
    void OfferOwnBuffers();

    GetMessageFn getMessage_;
    int32_t bufferCapacity_;
    TppFreeFn free_ = nullptr;
    void *freeUser_ = nullptr;

    MessageBuffers record_{0, 2, {{0, nullptr}, {0, nullptr}}};
    Owner owner_[2] = {Owner::kNone, Owner::kNone};
    int32_t capacity_[2] = {0, 0};
    bool eventsInstalled_ = false;      // newEvent is this host's free list
    OutputEvent *delivered_ = nullptr;  // the last message's list, recycled by the next call

    OutputEvent *spareList_ = nullptr;  // linked through next
    size_t spare_ = 0;
    std::vector<OutputEvent *> blocks_;  // every block of records, freed by Release
};

}  // namespace host_kit
