// MarkerPool: blocks of marker records from the instance's table, and their release.
#include "core/marker.h"

#include "core/resources.h"

#if TPP_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

// Carves host blocks into marker records and returns the blocks together. Blocks are chained
// through next so that they can be found again, while their records move between callers and the
// free list.
struct MarkerPool::Block {
    Block *next;
    Marker records[kRecordsPerBlock];
};

Marker *MarkerPool::TakeFromNewBlock() {
    auto *block = static_cast<Block *>(Allocate(table_, sizeof(Block)));
    if (!block) return nullptr;
    block->next = blocks_;
    blocks_ = block;
    ++blockCount_;
    // The first record goes out; the rest go on the free list, lowest address first.
    for (uint32_t i = kRecordsPerBlock; i-- > 1;) {
        Marker *record = &block->records[i];
        record->next = free_;
        free_ = record;
        Poison(record);
    }
    return &block->records[0];
}

uint32_t MarkerPool::FreeRecords() const {
    uint32_t count = 0;
    for (Marker *record = free_; record; ++count) {
        // Poisoned records must be opened briefly to read next.
        Unpoison(record);
        Marker *next = record->next;
        Poison(record);
        record = next;
    }
    return count;
}

void MarkerPool::ReleaseBlocks() {
    // With 2 blocks and 100 records out, 28 are free against 128, so nothing is released.
    if (FreeRecords() != blockCount_ * kRecordsPerBlock) return;
    while (blocks_) {
        Block *next = blocks_->next;
        for (Marker &record : blocks_->records) Unpoison(&record);
        Release(table_, blocks_);
        blocks_ = next;
    }
    blockCount_ = 0;
    free_ = nullptr;
}

#if TPP_ADDRESS_SANITIZER
void MarkerPool::Poison(Marker *record) { ASAN_POISON_MEMORY_REGION(record, sizeof(Marker)); }
void MarkerPool::Unpoison(Marker *record) { ASAN_UNPOISON_MEMORY_REGION(record, sizeof(Marker)); }
#endif
