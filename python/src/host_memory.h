// The memory side of the host: counted working memory and a free list of event records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quilla60.h"

namespace quilla60_py {

// Working memory through malloc with a size header, counted so that tests can see what the
// module holds; event records from a free list that every delivered message returns to.
class HostMemory {
public:
    HostMemory() = default;
    HostMemory(const HostMemory &) = delete;
    HostMemory &operator=(const HostMemory &) = delete;
    ~HostMemory();

    void *Allocate(uint32_t size, int32_t flags);
    void *Reallocate(void *block, uint32_t size);
    void Free(void *block);
    OutputEvent *NewEvent();
    // Gives back the records of a delivered list once they are copied out.
    void ReturnEvents(OutputEvent *first);

    size_t LiveBytes() const { return liveBytes_; }
    size_t PeakBytes() const { return peakBytes_; }

private:
    size_t liveBytes_ = 0, peakBytes_ = 0;
    std::vector<OutputEvent *> spareEvents_;
    std::vector<OutputEvent *> allEvents_;  // every record made, freed with the host
};

}  // namespace quilla60_py
