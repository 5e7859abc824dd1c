// MarkerPool: an instance's marker records, taken from blocks of its working memory.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define TPP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TPP_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TPP_ADDRESS_SANITIZER
#define TPP_ADDRESS_SANITIZER 0
#endif

struct Marker;
struct ResourceTable;

// The scanner makes a marker for every word and retrieval frees them by the message: one
// allocation and one free of the host's for each would cost more than the rest of the word's
// work. The pool takes records from blocks of kRecordsPerBlock that it allocates through the
// table, and takes freed records back onto a free list (linked through their first bytes); the
// blocks go back to the host when no record is out (at the end of a text, and when the instance
// is destroyed). Records are handed out with no field set.
class MarkerPool {
public:
    static constexpr uint32_t kRecordsPerBlock = 64;

    explicit MarkerPool(const ResourceTable &table) : table_(table) {}
    ~MarkerPool() { ReleaseBlocks(); }
    MarkerPool(const MarkerPool &) = delete;
    MarkerPool &operator=(const MarkerPool &) = delete;

    // A record, or null when a new block could not be had.
    Marker *Take() {
        if (!free_) return TakeFromNewBlock();
        Marker *record = free_;
        Unpoison(record);
        std::memcpy(&free_, static_cast<void *>(record), sizeof free_);
        ++out_;
        return record;
    }
    // Takes back a record that Take gave (its MK_MODE name already released).
    void Give(Marker *record) {
        std::memcpy(static_cast<void *>(record), &free_, sizeof free_);
        free_ = record;
        --out_;
        Poison(record);
    }
    // Returns every block to the host, once no record is out; otherwise does nothing.
    void ReleaseBlocks();

private:
    struct Block;
    Marker *TakeFromNewBlock();
    // Under AddressSanitizer a record on the free list is poisoned, so that a use after its
    // release is caught as it would be with a block of its own.
#if TPP_ADDRESS_SANITIZER
    static void Poison(Marker *record);
    static void Unpoison(Marker *record);
#else
    static void Poison(Marker *) {}
    static void Unpoison(Marker *) {}
#endif

    const ResourceTable &table_;
    Marker *free_ = nullptr;
    Block *blocks_ = nullptr;
    uint32_t out_ = 0;
};
