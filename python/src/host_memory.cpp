// Counted malloc blocks and reused event records for the module's callbacks.
#include "python/src/host_memory.h"

#include <cstdlib>
#include <cstring>

namespace quilla60_py {

namespace {
// The header in front of each block keeps its size and the alignment of 16 bytes.
constexpr size_t kHeader = 16;

size_t &SizeOf(void *header) { return *static_cast<size_t *>(header); }
}  // namespace

HostMemory::~HostMemory() {
    for (OutputEvent *event : allEvents_) std::free(event);
}

void *HostMemory::Allocate(uint32_t size, int32_t) {
    void *header = std::malloc(kHeader + size);
    if (!header) return nullptr;
    SizeOf(header) = size;
    liveBytes_ += size;
    if (liveBytes_ > peakBytes_) peakBytes_ = liveBytes_;
    return static_cast<char *>(header) + kHeader;
}

void *HostMemory::Reallocate(void *block, uint32_t size) {
    if (!block) return Allocate(size, TPP_ALLOC_WORKING);
    void *header = static_cast<char *>(block) - kHeader;
    size_t old = SizeOf(header);
    void *grown = std::realloc(header, kHeader + size);
    if (!grown) return nullptr;  // the old block stays valid, as the module expects
    SizeOf(grown) = size;
    liveBytes_ = liveBytes_ - old + size;
    if (liveBytes_ > peakBytes_) peakBytes_ = liveBytes_;
    return static_cast<char *>(grown) + kHeader;
}

void HostMemory::Free(void *block) {
    if (!block) return;
    void *header = static_cast<char *>(block) - kHeader;
    liveBytes_ -= SizeOf(header);
    std::free(header);
}

OutputEvent *HostMemory::NewEvent() {
    OutputEvent *event;
    if (!spareEvents_.empty()) {
        event = spareEvents_.back();
        spareEvents_.pop_back();
        std::memset(event, 0, sizeof *event);
    } else {
        event = static_cast<OutputEvent *>(std::calloc(1, sizeof(OutputEvent)));
        if (!event) return nullptr;
        allEvents_.push_back(event);
    }
    return event;
}

void HostMemory::ReturnEvents(OutputEvent *first) {
    for (OutputEvent *event = first; event; event = event->next) spareEvents_.push_back(event);
}

}  // namespace quilla60_py
