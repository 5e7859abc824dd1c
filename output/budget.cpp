// The segmenter's weighted budget: the weight of each byte, the measuring of a candidate message
// segment by segment, and the cut shorter where the message's encoding would not fit the buffer.
#include "output/budget.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/fast_paths.h"
#include "output/encoding.h"

namespace {

// The weighted budget: a message grows freely below the first limit, then looks for ", " or ": "
// below the second and for white space below the third, and is cut hard at the third.
constexpr uint32_t kBudgetFree = 832;
constexpr uint32_t kBudgetBreak = 896;
constexpr uint32_t kBudgetHard = 960;
constexpr uint32_t kHeavyWeight = 25;  // digits and symbols read out as words
constexpr uint32_t kLightWeight = 2;

bool IsBreak(uint8_t c) { return c == ',' || c == ':'; }

constexpr uint8_t WeightOf(uint8_t c) {
    if (c >= '0' && c <= '9') return kHeavyWeight;
    switch (c) {
        // clang-format off
        case '(': case ')': case '[': case ']': case '<': case '>': case '$': case '%':
        case '~': case '+': case '-': case '/': case '\\': case '{': case '}': case '_':
            // clang-format on
            return kHeavyWeight;
        default:
            return kLightWeight;
    }
}

// kOutsideCutBound (budget.h): the phases below read and cut no further than the hard limit's
// worth of the lightest bytes, and one byte past it.
constexpr bool NoByteLighterThan(uint32_t weight) {
    for (int c = 0; c < 256; ++c)
        if (WeightOf(static_cast<uint8_t>(c)) < weight) return false;
    return true;
}
static_assert(NoByteLighterThan(kLightWeight) && kOutsideCutBound >= kBudgetHard / kLightWeight + 2,
              "no cut outside stretches lies at or past the look-ahead's bound");

// The weight of every byte value, looked up once per byte of the budget walk.
struct WeightTable {
    uint8_t weight[256];
};

constexpr WeightTable MakeWeightTable() {
    WeightTable table{};
    for (int c = 0; c < 256; ++c) table.weight[c] = WeightOf(static_cast<uint8_t>(c));
    return table;
}

constexpr WeightTable kWeights = MakeWeightTable();

uint32_t Weight(uint8_t c) { return kWeights.weight[c]; }

// The same weights with what the encoding passes ask of each byte, so that the budget's first
// walk over the text counts them in the same lookups: the weight in the low 16 bits, one for a
// byte that CanGrow in the next 16, one for a byte that is not IsPrintableByte in the top 32. A
// sum over at most kLookAhead bytes keeps each part in its bits.
struct ByteFacts {
    uint64_t of[256];
};

constexpr uint64_t kWeightPart = 0xFFFF;
constexpr int kGrowingShift = 16;
constexpr int kUnprintableShift = 32;
static_assert(kLookAhead * kHeavyWeight <= kWeightPart && kLookAhead <= 0xFFFF, "the parts of a sum stay apart");

constexpr ByteFacts MakeByteFacts() {
    ByteFacts facts{};
    for (int c = 0; c < 256; ++c) {
        auto byte = static_cast<uint8_t>(c);
        facts.of[c] = uint64_t{WeightOf(byte)} | uint64_t{CanGrow(byte)} << kGrowingShift |
                      uint64_t{!IsPrintableByte(byte)} << kUnprintableShift;
    }
    return facts;
}

constexpr ByteFacts kByteFacts = MakeByteFacts();

#if defined(__SSE2__)
// The heavy bytes as the sixteen-lane tests below find them, a few values per test: '/' and the
// digits, "[\\]" and "}~" by their ranges, the other symbols by equality after or-ing away one or
// two low bits.
constexpr bool IsHeavyByLanes(uint8_t c) {
    return static_cast<uint8_t>(c - '/') <= 10 || (c | 1) == '%' || (c | 6) == '/' || c == '(' || (c | 2) == '>' ||
           static_cast<uint8_t>(c - '[') <= 2 || c == '_' || c == '{' || static_cast<uint8_t>(c - '}') <= 1;
}
constexpr bool HeavyLanesMatchWeights() {
    for (int c = 0; c < 256; ++c)
        if (IsHeavyByLanes(static_cast<uint8_t>(c)) != (WeightOf(static_cast<uint8_t>(c)) == kHeavyWeight))
            return false;
    return true;
}
static_assert(HeavyLanesMatchWeights(), "the sixteen-lane weight tests no longer match WeightOf");

// The facts (as kByteFacts sums them) of the sixteen bytes at t, or of the last `count` of them,
// without a branch on the bytes (prose mixes its few heavy bytes and punctuation in at random):
// the weight from the heavy lanes' count, and the lanes that CanGrow (0x80 and above) and that
// are not IsPrintableByte (below 0x0E, or 0x80 and above: below 0x0E as signed bytes) counted
// only where there are any.
[[gnu::always_inline]] inline uint64_t BlockFacts(const uint8_t *t, uint32_t count = 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t));
    auto is = [v](int c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c))); };
    auto orIs = [v](int bits, int c) {
        return _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(static_cast<char>(bits))),
                              _mm_set1_epi8(static_cast<char>(c)));
    };
    // The `values` byte values from `from`, moved to the lowest signed bytes and compared once.
    auto in = [v](int from, int values) {
        return _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - from))),
                              _mm_set1_epi8(static_cast<char>(0x80 + values)));
    };
    __m128i heavy = _mm_or_si128(in('/', 11), _mm_or_si128(orIs(1, '%'), orIs(6, '/')));
    heavy = _mm_or_si128(heavy, _mm_or_si128(is('('), orIs(2, '>')));
    heavy = _mm_or_si128(heavy, _mm_or_si128(in('[', 3), is('_')));
    heavy = _mm_or_si128(heavy, _mm_or_si128(is('{'), in('}', 2)));
    unsigned lanes = 0xFFFFu;
    if (count < 16) {
        const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        heavy = _mm_and_si128(heavy, _mm_cmpgt_epi8(index, _mm_set1_epi8(static_cast<char>(15 - count))));
        lanes = 0xFFFFu << (16 - count) & 0xFFFFu;
    }
    const __m128i counts = _mm_sad_epu8(_mm_and_si128(heavy, _mm_set1_epi8(1)), _mm_setzero_si128());
    const auto heavyCount = static_cast<uint32_t>(_mm_cvtsi128_si32(counts) + _mm_extract_epi16(counts, 4));
    uint64_t facts = count * kLightWeight + heavyCount * (kHeavyWeight - kLightWeight);
    const auto unusual = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x0E)))) & lanes;
    if (unusual) {  // rare in prose
        const auto growing = static_cast<unsigned>(_mm_movemask_epi8(v)) & lanes;
        facts += uint64_t(__builtin_popcount(growing)) << kGrowingShift | uint64_t(__builtin_popcount(unusual))
                                                                              << kUnprintableShift;
    }
    return facts;
}

// Weighs sixteen bytes at a time from p towards end while the weight stays below the first
// limit, and the last few bytes as the end of the sixteen before end, adding their facts to
// sum; stops at the block that would reach the limit.
uint64_t WeighBlocks(const uint8_t *text, uint32_t end, uint32_t &p, uint64_t sum) {
    uint32_t q = p;
    for (; end - q >= 16; q += 16) {
        const uint64_t block = BlockFacts(text + q);
        if ((sum & kWeightPart) + (block & kWeightPart) >= kBudgetFree) {
            p = q;
            return sum;
        }
        sum += block;
    }
    if (q < end && end >= 16) {
        const uint64_t block = BlockFacts(text + end - 16, end - q);
        if ((sum & kWeightPart) + (block & kWeightPart) < kBudgetFree) {
            sum += block;
            q = end;
        }
    }
    p = q;
    return sum;
}
#endif

}  // namespace

uint32_t Budget::Measure(uint32_t candidate) { return Measure(candidate, NextSpellMode(pending_.First(), candidate)); }

uint32_t Budget::Measure(uint32_t candidate, Marker *mode) {
    bool inStretch = false;
    uint32_t end = SegmentEnd(mode, candidate);
    while (accepted_ < candidate) {
        bool cut = inStretch ? MeasureStretch(end) : MeasureOutside(end);
        if (cut) return std::min(cut_, candidate);
        if (accepted_ >= candidate) break;
        inStretch = mode->value != 0;  // pass the MK_SPELLMODE marker at the segment end
        mode = NextSpellMode(mode->next, candidate);
        end = SegmentEnd(mode, candidate);
    }
    return candidate;
}

uint32_t Budget::WeightAt(uint32_t p) const { return Weight(pending_.At(p)); }
bool Budget::BreakAt(uint32_t p) const { return IsBreak(pending_.At(p)) && IsWhite(pending_.At(p + 1)); }

// Weighs the bytes from p towards end while the weight stays below the first limit, adding
// their facts (kByteFacts) to sum: sixteen at a time where SSE2 is there while the block's
// weight keeps the sum below it (WeighBlocks), then eight at a time while even eight heavy ones stay below
// it, then byte by byte. end never lies beyond the text, so the bytes are read without a
// bound check.
uint64_t Budget::WeighBelowFree(uint32_t end, uint32_t &p, uint64_t sum) const {
    const auto *text = reinterpret_cast<const uint8_t *>(pending_.text);
    const uint64_t *f = kByteFacts.of;
#if defined(__SSE2__)
    if (kFastPaths) sum = WeighBlocks(text, end, p, sum);
#endif
    for (; kFastPaths && end - p >= 8 && (sum & kWeightPart) + 8 * kHeavyWeight < kBudgetFree; p += 8) {
        const uint8_t *t = text + p;
        sum += f[t[0]] + f[t[1]] + f[t[2]] + f[t[3]] + f[t[4]] + f[t[5]] + f[t[6]] + f[t[7]];
    }
    while (p < end && (sum & kWeightPart) < kBudgetFree) sum += f[text[p++]];
    return sum;
}

// Text outside spell-mode stretches, weighed byte by byte.
bool Budget::MeasureOutside(uint32_t end) {
    uint32_t p = accepted_;
    if (phase_ == 0) {
        // The first segment from the text's start: the weighing also tells what the encoding
        // passes ask of its bytes, kept when the segment is taken whole.
        bool first = kFastPaths && p == 0 && sum_ == 0;
        uint64_t sum = WeighBelowFree(end, p, sum_);
        sum_ = static_cast<uint32_t>(sum & kWeightPart);
        if (sum_ < kBudgetFree) {
            if (first)
                facts_ = TextFacts{end, static_cast<uint32_t>(sum >> kGrowingShift & 0xFFFF),
                                   sum >> kUnprintableShift == 0};
            return Accept(end);
        }
        phase_ = 1;
    }
    if (phase_ == 1) {
        while (p + 1 < end && sum_ < kBudgetBreak) {
            if (BreakAt(p)) return Cut(p + 2);
            sum_ += WeightAt(p++);
        }
        if (sum_ < kBudgetBreak) return Accept(end);
        phase_ = 2;
    }
    const uint32_t noWhiteFrom = p;
    while (p < end && sum_ < kBudgetHard && !WhiteAt(p)) sum_ += WeightAt(p++);
    if (p < end && WhiteAt(p)) return Cut(p + 1);
    if (sum_ < kBudgetHard) return Accept(end);
    // Over the hard limit inside a word: back to the last white space, else to the limit. The
    // bytes the loop above weighed hold none.
    for (uint32_t g = kFastPaths ? noWhiteFrom : p; g-- > accepted_ + 1;)
        if (WhiteAt(g)) return Cut(g + 1);
    while (p > accepted_ && sum_ >= kBudgetHard) sum_ -= WeightAt(p--);
    return Cut(p + 1);
}

// A spell-mode stretch: every byte counts 1, so positions stand for the running sum.
bool Budget::MeasureStretch(uint32_t end) {
    uint32_t a = accepted_;
    uint32_t p = a;
    if (phase_ == 0) {
        if (sum_ + (end - a) < kBudgetFree) {
            sum_ += end - a;
            return Accept(end);
        }
        p = a + kBudgetFree - sum_ - 1;
        phase_ = 1;
    }
    if (phase_ == 1) {
        uint32_t limit = a + kBudgetBreak - 1 - sum_;
        while (p < limit && p + 1 < end && !BreakAt(p)) ++p;
        if (p < limit && p + 1 < end) return Cut(p + 2);
        if (p < limit) {
            sum_ += end - a;
            return Accept(end);
        }
        phase_ = 2;
    }
    uint32_t limit = a + kBudgetHard - 1 - sum_;
    while (p < limit && p < end && !WhiteAt(p)) ++p;
    if (p < limit) {
        if (p < end) return Cut(p + 1);
        sum_ += end - a;
        return Accept(end);
    }
    for (uint32_t g = limit; g > a; --g)
        if (WhiteAt(g)) return Cut(g + 1);
    for (uint32_t g = limit; g > a; --g) {
        if (pending_.At(g) == ']') return Cut(g + 1);
        // Cutting before the byte ahead of "[" would leave nothing at the very front.
        if (pending_.At(g) == '[') return Cut(g - 1 > 0 ? g - 1 : a + kBudgetHard - sum_);
    }
    return Cut(a + kBudgetHard - sum_);
}

// Cuts the message shorter when its encoding would not fit the host's buffer, behind the last
// white space that fits, else at the limit. The budget weighs neither the bytes that the
// encoding adds ("EUR" for a euro sign, in-band sequences for markers) nor the last byte of a
// piece between two spell-mode stretches, so a dense message can outgrow the buffer.
// inBand: null, or at most that many in-band markers before length (which then spares the walk).
// facts: of the text the budget weighed, which spare counting its growing bytes when they cover
// exactly length.
uint32_t FitBuffer(const Pending &pending, uint32_t length, const uint32_t *inBand, const TextFacts &facts) {
    bool fits = inBand &&
                (facts.end == length ? EncodingBound(length, facts.growing, *inBand)
                                     : EncodingBound(pending.text, length, *inBand)) < TPP_MESSAGE_BUFFER_SIZE;
    uint32_t fitting = fits ? length : FittingLength(pending.text, length, pending.head, TPP_MESSAGE_BUFFER_SIZE);
    if (fitting >= length) return length;
    for (uint32_t g = fitting; g-- > 1;)
        if (IsWhite(pending.At(g))) return g + 1;
    return std::max(fitting, uint32_t{1});
}
