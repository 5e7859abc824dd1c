// The fuzz input format: a small header of host choices, a script of calls, answers, the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One user-dictionary answer as the input describes it, and the bytes the host then writes.
struct FuzzAnswer {
    int8_t result = 1;  // returned by the dictionary: 1 found, 0 stop, -1 and -2 not found, others
    uint8_t shape = 0;  // bits 0-1 prefix: plain, 0x10, 0x11 with "+", 0x11 other;
                        // bits 2-3 length: as written, 1023, 1024, 65535 bytes in all;
                        // bit 4: cut to its first (body length % 4) bytes
    std::string body;

    std::string Bytes() const;
};

// Every choice of one case. A missing byte of the input counts as 0.
struct FuzzCase {
    enum Flags : uint8_t { kOfferBuffers = 1, kDictionary = 2, kStretch = 4 };
    uint8_t flags = 0;
    uint16_t failAllocationAt = 0;  // 0: none; counted from stdOpen
    uint8_t failReallocationAt = 0;
    uint8_t failEventAt = 0;
    uint8_t sticky = 0;  // bit 0 allocation, bit 1 reallocation, bit 2 event: fail from then on
    uint8_t pieces[4] = {0, 0, 0, 0};  // reader piece sizes, cycled; 0: as much as fits
    uint8_t eventMask = 0;             // 0: default; else "Ms" with this byte in both halves
    uint8_t repeat = 0;                // with kStretch: the middle third repeated 64 * repeat times
    std::vector<uint8_t> script;       // one step of the host per byte (fuzz_driver.cpp)
    std::vector<FuzzAnswer> answers;   // at most 3
    std::string text;

    // The text the reader serves: text with its middle third stretched by repeat, at most
    // 128 KiB (fuzz_input.cpp).
    std::string ServedText() const;
};

// Layout: flags, failAllocationAt (2 bytes, little end first), sticky, failReallocationAt,
// failEventAt, 4 piece sizes, eventMask, repeat, script length and script, answer count
// (low 2 bits) and per answer result, shape, body length and body; the rest is the text.
FuzzCase DecodeFuzzCase(const uint8_t *data, size_t size);
std::string EncodeFuzzCase(const FuzzCase &fuzzCase);
