// ByteSet: a set of bytes as 256 flags, made at compile time from a test of one byte, for the
// loops that test every byte of a run.
#pragma once

template <bool (*Test)(unsigned)>
struct ByteSet {
    bool of[256];
    constexpr ByteSet() : of() {
        for (unsigned c = 0; c < 256; ++c) of[c] = Test(c);
    }
    constexpr bool Has(char c) const { return of[static_cast<unsigned char>(c)]; }
};
