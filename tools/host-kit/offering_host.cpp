// The buffer-offering message loop and its free list of event records.
#include "tools/host-kit/offering_host.h"

#include <cstdlib>
#include <cstring>

namespace host_kit {

OfferingHost::OfferingHost(GetMessageFn getMessage, int32_t bufferCapacity)
    : getMessage_(getMessage), bufferCapacity_(bufferCapacity) {}

OfferingHost::~OfferingHost() { Release(); }

void OfferingHost::Install(CallbackTable &table) {
    table.SetNewEvent(Through<&OfferingHost::NewEvent>);
    table.userData[TPP_NEW_EVENT] = this;
    eventsInstalled_ = true;
    ReleaseBuffersThrough(table);
}

void OfferingHost::ReleaseBuffersThrough(const CallbackTable &table) {
    free_ = reinterpret_cast<TppFreeFn>(table.callbacks[TPP_FREE]);
    freeUser_ = table.userData[TPP_FREE];
}

int OfferingHost::BuffersHeld() const {
    return (record_.slots[0].data != nullptr) + (record_.slots[1].data != nullptr);
}

// The host's own buffers, made once; a slot that cannot be had stays empty, and the module is
// then asked for that one.
void OfferingHost::OfferOwnBuffers() {
    for (int i = 0; i < 2; ++i) {
        if (owner_[i] != Owner::kNone || bufferCapacity_ <= 0) continue;
        void *buffer = std::malloc(static_cast<size_t>(bufferCapacity_));
        if (!buffer) continue;
        record_.slots[i].data = buffer;
        owner_[i] = Owner::kHost;
        capacity_[i] = bufferCapacity_;
    }
}

OfferedMessage OfferingHost::Next(int32_t handle) {
    if (eventsInstalled_) Recycle(delivered_);
    delivered_ = nullptr;
    OfferOwnBuffers();
    // The size fields hold the last message's length: the capacity goes back in, or the module
    // refuses the record.
    for (int i = 0; i < 2; ++i)
        if (record_.slots[i].data) record_.slots[i].size = capacity_[i];

    OutputEvent *events = nullptr;
    OfferedMessage message;
    message.status = getMessage_(handle, &record_, &events);
    delivered_ = events;
    // A slot that was empty and now holds a buffer: the module allocated it, 1280 bytes, and it
    // is this host's to offer again. One it allocated and released again in the same call (an
    // empty message) is empty again.
    for (int i = 0; i < 2; ++i) {
        if (owner_[i] == Owner::kNone && record_.slots[i].data) {
            owner_[i] = Owner::kModule;
            capacity_[i] = TPP_MESSAGE_BUFFER_SIZE;
        }
    }
    message.events = events;
    if (message.status == TPP_OK && record_.slots[0].size > 0 && record_.slots[0].data && record_.slots[1].data) {
        message.length = record_.slots[0].size;
        message.text = static_cast<const char *>(record_.slots[0].data);
        message.counts = static_cast<const uint8_t *>(record_.slots[1].data);
    }
    return message;
}

OutputEvent *OfferingHost::NewEvent() {
    if (!spareList_) {
        auto *block = static_cast<OutputEvent *>(std::malloc(kRecordsPerBlock * sizeof(OutputEvent)));
        if (!block) return nullptr;
        blocks_.push_back(block);
        for (size_t i = kRecordsPerBlock; i-- > 0;) {
            block[i].kind = kSpareKind;
            block[i].next = spareList_;
            spareList_ = &block[i];
        }
        spare_ += kRecordsPerBlock;
    }
    OutputEvent *record = spareList_;
    spareList_ = record->next;
    --spare_;
    std::memset(record, 0, sizeof *record);
    return record;
}

// A record on the free list carries kSpareKind, which no event has: a list that runs in a circle
// (a faulty module's) stops where it comes back to a record already returned, and no record is
// returned twice.
void OfferingHost::Recycle(OutputEvent *events) {
    while (events && events->kind != kSpareKind) {
        OutputEvent *record = events;
        events = record->next;
        record->kind = kSpareKind;
        record->next = spareList_;
        spareList_ = record;
        ++spare_;
    }
}

void OfferingHost::Release() {
    for (int i = 0; i < 2; ++i) {
        void *buffer = record_.slots[i].data;
        if (owner_[i] == Owner::kHost) std::free(buffer);
        if (owner_[i] == Owner::kModule && free_) free_(freeUser_, buffer);
        record_.slots[i] = MessageSlot{0, nullptr};
        owner_[i] = Owner::kNone;
        capacity_[i] = 0;
    }
    record_.allocated = 0;
    delivered_ = nullptr;
    for (OutputEvent *block : blocks_) std::free(block);
    blocks_.clear();
    spareList_ = nullptr;
    spare_ = 0;
}

}  // namespace host_kit
