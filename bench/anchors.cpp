// The benchmark's two anchors: ICU's sentence iterator over UTF-16, and the counting flex floor.
#include "bench/anchors.h"

#include <unicode/locid.h>
#include <unicode/ucnv.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "bench/floor_counts.h"

#undef yyFlexLexer
// FlexLexer.h names its scanner class by this macro, so the define has to stand before the
// include.
#define yyFlexLexer FloorFlexLexer
#include <FlexLexer.h>

// RunFloor clears these counts before each scan, so FloorWords reads those of the latest run
// alone.
FloorCounts gFloorCounts;

IcuAnchor::IcuAnchor() {
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open("windows-1252", &status);
    // A failure ends the loop and stays in status, which createSentenceInstance also receives, so
    // the one check below covers both.
    for (int byte = 0; byte < 256 && U_SUCCESS(status); ++byte) {
        char in = static_cast<char>(byte);
        UChar out[4];
        int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &status);
        // A byte that does not convert to exactly one unit becomes U+FFFD, so Run can write one
        // unit per byte and use the byte count as the UTF-16 length.
        units_[byte] = n == 1 ? out[0] : 0xFFFD;
    }
    ucnv_close(converter);
    iterator_.reset(icu::BreakIterator::createSentenceInstance(icu::Locale("en", "GB"), status));
    if (U_FAILURE(status) || !iterator_) {
        std::fprintf(stderr, "bench: no ICU converter or sentence iterator\n");
        std::exit(1);
    }
}

IcuAnchor::~IcuAnchor() { utext_close(&view_); }

IcuAnchor::Round IcuAnchor::Run(const std::string &text) {
    auto start = std::chrono::steady_clock::now();
    size_t length = text.size();
    if (utf16_.size() < length + 1) utf16_.resize(length + 1);
    UChar *units = utf16_.data();
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    for (size_t i = 0; i < length; ++i) units[i] = units_[bytes[i]];
    auto converted = std::chrono::steady_clock::now();
    UErrorCode status = U_ZERO_ERROR;
    // The view refers to the units without copying them, so utf16_ must not be resized until the
    // walk is over.
    UText *view = utext_openUChars(&view_, units, static_cast<int64_t>(length), &status);
    iterator_->setText(view, status);
    long breaks = 0;
    // The start counts as a break: two sentences give three, an empty text one.
    for (int32_t p = iterator_->first(); p != icu::BreakIterator::DONE; p = iterator_->next()) ++breaks;
    auto end = std::chrono::steady_clock::now();
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "bench: ICU cannot take the text\n");
        std::exit(1);
    }
    return {std::chrono::duration<double>(end - start).count(),
            std::chrono::duration<double>(converted - start).count(), breaks};
}

double RunFloor(const std::string &text) {
    auto start = std::chrono::steady_clock::now();
    // Copying the text into the stream and constructing the lexer are part of the measured time.
    std::istringstream input(text);
    FloorFlexLexer lexer(&input);
    gFloorCounts = FloorCounts{};
    while (lexer.yylex() != 0) {
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long FloorWords() { return gFloorCounts.words; }
