// The plain-text matcher: finding the next word or blank on the buffered bytes, and applying it
// with the helpers of the rule actions.
#include "scanner/plain_text.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/fast_paths.h"
#include "scanner/chunk_assembly.h"

namespace {

uint8_t ClassAt(const char *p) { return PlainClassOf(static_cast<unsigned char>(*p)); }

// The word loops below find where a run of W bytes ends with tests on the ASCII bytes alone (0x21
// and below, P, 0x7F) and leave the bytes from 0x80 up to the table: those tests must be the
// complement of W below 0x80 as the rules file defines it.
constexpr bool AsciiStopsAreNoWordBytes() {
    for (unsigned c = 0; c < 0x80; ++c) {
        bool stop = c <= 0x21 || c == '.' || c == '?' || c == ':' || c == ';' || c == 0x7F;
        if (stop == IsWordByte(c)) return false;
    }
    return true;
}
static_assert(AsciiStopsAreNoWordBytes(), "the word loops' ASCII tests no longer match W in scanner/scanner.l");

#if defined(__SSE2__)
// The lanes of v that stop a run of W bytes (ascii), and those that the table decides (high).
struct StopLanes {
    unsigned ascii;
    unsigned high;
};
[[gnu::always_inline]] inline StopLanes StopLanesOf(__m128i v) {
    const __m128i bang = _mm_set1_epi8('!');
    // 0x21 and below ('!' is 0x21); ':' and ';' are 0x3A and 0x3B, one test with the low bit set.
    __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, bang), bang);
    __m128i colons = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(';'));
    __m128i dots = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), _mm_cmpeq_epi8(v, _mm_set1_epi8('?')));
    __m128i others = _mm_or_si128(dots, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    __m128i punct = _mm_or_si128(colons, others);
    return {static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, punct))),
            static_cast<unsigned>(_mm_movemask_epi8(v))};
}
// The first byte of the sixteen at p (held in v) that is no W byte, or null when all are; inline
// in the searches and loops below, where a call would cost a third of a word's search.
[[gnu::always_inline]] inline const char *WordEndIn(__m128i v, const char *p) {
    StopLanes lanes = StopLanesOf(v);
    for (unsigned stops = lanes.ascii | lanes.high; stops; stops &= stops - 1) {
        unsigned lane = static_cast<unsigned>(__builtin_ctz(stops));
        if (!(lanes.high >> lane & 1) || ClassAt(p + lane) != kWordByte) return p + lane;
    }
    return nullptr;
}
#endif

// The end of a run of W bytes from p: the first byte before end that is no W byte, or end.
// Sixteen bytes at a time where SSE2 is there (WordEndIn); then, and without SSE2, eight bytes
// at a time, a lane flagged when its byte is below 0x21, 0x7F, in P, or 0x80 and
// above; the lowest flagged lane of each test is exact, so the lowest of them all is. A high
// byte is W or not by the table.
const char *WordEnd(const char *p, const char *end) {
#if defined(__SSE2__)
    while (end - p >= 16) {  // the same sixteen bytes at a time
        if (const char *stop = WordEndIn(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), p)) return stop;
        p += 16;
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    while (end - p >= 8) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        auto zeroLanes = [x](uint64_t byte) {
            uint64_t v = x ^ (kOnes * byte);
            return (v - kOnes) & ~v & kHighs;
        };
        uint64_t stops = ((x - kOnes * 0x21) & ~x & kHighs) | (x & kHighs) | zeroLanes(0x7F) | zeroLanes('!') |
                         zeroLanes('.') | zeroLanes(':') | zeroLanes(';') | zeroLanes('?');
        if (!stops) {
            p += 8;
            continue;
        }
        p += __builtin_ctzll(stops) / 8;
        if (static_cast<unsigned char>(*p) < 0x80 || ClassAt(p) != kWordByte) return p;
        ++p;  // a W byte of the upper half
    }
    while (p < end && ClassAt(p) == kWordByte) ++p;
    return p;
}

// The length of the line end (LF or CR LF) at p, 0 if there is none, -1 if that needs a byte at
// or beyond end (where the text goes on unless textEnds).
int LineEndAt(const char *p, const char *end, bool textEnds) {
    if (p >= end) return textEnds ? 0 : -1;
    if (*p == '\n') return 1;
    if (*p != '\r') return 0;
    if (p + 1 >= end) return textEnds ? 0 : -1;
    return p[1] == '\n' ? 2 : 0;
}

// Decides the run of blanks at start: spaces up to the first other byte r. Rule 102 matches at
// any of them, and at a line end at r, exactly when a line end follows r after more spaces (two
// line ends with only spaces before each); else each space, and the line end at r, is rule 103's
// token, the only other rule that starts with these bytes.
BlankRun DecideBlankRun(const char *start, const char *end, bool textEnds) {
    const char *r = start;
    while (r < end && ClassAt(r) == kSpaceByte) ++r;
    int first = LineEndAt(r, end, textEnds);
    if (first < 0) return {start, r, end, false};  // not buffered yet
    if (first == 0) return {start, r, end, true};  // spaces before another byte
    const char *t = r + first;
    while (t < end && ClassAt(t) == kSpaceByte) ++t;
    int second = LineEndAt(t, end, textEnds);
    return {start, r + first, end, second == 0};  // a second line end, or not buffered yet: left
}

// The same for the tight loop below, where the byte at end is known to be no W byte: sixteen
// bytes at a time where SSE2 is there (a lane stops when its byte is 0x20 or below, in P, 0x7F,
// or 0x80 and above, which the table then decides; the lowest stop is exact), so that the end of
// a word costs no branch on each of its bytes; byte by byte near the end and without SSE2.
const char *WordEndBeforeSentinel(const char *p, const char *end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        if (const char *stop = WordEndIn(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), p)) return stop;
        p += 16;
    }
#else
    (void)end;
#endif
    while (ClassAt(p) == kWordByte) ++p;
    return p;
}

// The classes of the bytes of a run of W and P bytes: X, Q and P, and the bytes that end it.
enum RunClass : uint8_t { kEndsRun, kMarkByte, kClosingMark, kRunPunct };
struct RunClasses {
    uint8_t of[256];
    constexpr RunClasses() : of() {
        for (unsigned c = 0; c < 256; ++c)
            of[c] = IsWordByte(c)                           ? (IsClosingMark(c) ? kClosingMark : kMarkByte)
                    : kPlainClasses.of[c] == kSentencePunct ? kRunPunct
                                                            : kEndsRun;
    }
};
constexpr RunClasses kRun;

uint8_t RunClassAt(const char *p) { return kRun.of[static_cast<unsigned char>(*p)]; }

// Decides the run of W and P bytes at start, a W byte: where it ends, and where rule 101's
// second form can end in it. A string from start matches that form exactly when it holds a P
// and the bytes after its last P are one or more X bytes; its longest match therefore ends where
// the X bytes right after the run's last P that has any end, and a token start before that P
// has this match, a later one none. One pass, byte by byte (the runs of prose are short), keeps
// the last P while only X bytes follow it. Left undecided (no `to`) while the run may go on
// beyond end.
WordRun DecideWordRun(const char *start, const char *end, bool textEnds) {
    const char *lastPunct = nullptr, *longestEnd = nullptr;
    const char *punct = nullptr;  // the last P, while only X bytes follow it
    const char *p = start;
    for (; p < end; ++p) {
        uint8_t kind = RunClassAt(p);
        if (kind == kMarkByte) {
            if (punct) {
                lastPunct = punct;
                longestEnd = p + 1;
            }
        } else if (kind == kRunPunct) {
            punct = p;
        } else if (kind == kClosingMark) {
            punct = nullptr;
        } else {
            break;
        }
    }
    if (p >= end && !textEnds) return WordRun{};
    return {start, p, end, lastPunct, longestEnd};
}

// The end of a run of W bytes from p before end, byte by byte: for the short words between the
// punctuation of a run, where WordEnd's setup would cost more than the bytes.
const char *ShortWordEnd(const char *p, const char *end) {
    while (p < end && ClassAt(p) == kWordByte) ++p;
    return p;
}

// Where ScanWordsAndBlanks stands: the next word's start, the text buffer's length, the source
// and output positions, and the open word's marker.
struct WordCursor {
    char *start;
    uint32_t have;
    int32_t src, out;
    Marker *open;

    // Past a word of length bytes and its blank of blank bytes, stored as the word and one space.
    void PassWordAndBlank(uint32_t length, int32_t blank) {
        have += length + 1;
        out += static_cast<int32_t>(length) + 1;
        src += static_cast<int32_t>(length) + blank;
        start += length + static_cast<uint32_t>(blank);
    }
};

#if defined(__SSE2__)
// The lanes of sixteen bytes as the block loop below sees them: those that stop a run of ASCII W
// bytes (0x21 and below, P, 0x7F, and every byte from 0x80, which the loop leaves to the table),
// the blanks it takes (a space or a line feed), and the bytes as the chunk's text has them where
// they are taken (a line feed as a space).
struct BlockLanes {
    uint32_t stops, blanks;
    __m128i output;
};
// The stop test on one byte, as the lanes make it: c + 1 below 0x23 as a signed byte (0x21 and
// below, 0x7F, and 0x80 and above), '.', '?', and ':' or ';'.
constexpr bool StopsBlockRun(unsigned c) {
    return static_cast<signed char>(static_cast<unsigned char>(c + 1)) < 0x23 || c == '.' || c == '?' || (c | 1) == ';';
}
constexpr bool BlockStopsAreNoAsciiWordBytes() {
    for (unsigned c = 0; c < 256; ++c)
        if (StopsBlockRun(c) != (c >= 0x80 || !IsWordByte(c))) return false;
    return true;
}
static_assert(BlockStopsAreNoAsciiWordBytes(), "the block loop's lane tests no longer match W in scanner/scanner.l");
[[gnu::always_inline]] inline BlockLanes BlockLanesOf(__m128i v) {
    const __m128i low = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x23));
    const __m128i dots = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), _mm_cmpeq_epi8(v, _mm_set1_epi8('?')));
    const __m128i colons = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(';'));
    const __m128i lineFeeds = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
    const __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), lineFeeds);
    return {static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(dots, colons)))),
            static_cast<uint32_t>(_mm_movemask_epi8(blanks)),
            _mm_max_epu8(v, _mm_and_si128(lineFeeds, _mm_set1_epi8(' ')))};
}

// True when the word loop's own steps (ScanWordsAndBlanks) would stop at the word that ends at
// lane u of the block at `block`, a stop below lane 63 that the block loop left: an ASCII byte
// other than CR (no blank), or a blank with an ASCII stop after it (no word after it).
[[gnu::always_inline]] inline bool EndsWordLoop(const char *block, uint32_t u, uint64_t blanks) {
    const auto byte = [block](uint32_t lane) { return static_cast<unsigned char>(block[lane]); };
    if (byte(u) >= 0x80 || byte(u) == '\r') return false;
    return !(blanks >> u & 1) || byte(u + 1) < 0x80;
}

// The lanes of the sixteen bytes at p, and their stops and blanks placed at lane `shift` of the
// block's masks.
[[gnu::always_inline]] inline BlockLanes LanesAt(const char *p, uint64_t &stops, uint64_t &blanks, int shift) {
    const BlockLanes lanes = BlockLanesOf(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    stops |= uint64_t{lanes.stops} << shift;
    blanks |= uint64_t{lanes.blanks} << shift;
    return lanes;
}
#endif

// The common case of ScanWordsAndBlanks, sixty-four bytes at a time where SSE2 is there: after a
// blank, words that each end in one space or line feed before a word byte, all in ASCII, well
// inside the buffered bytes (up to end) and below limit in the text buffer stored. Their output is
// their bytes as they are (a line feed as a space), so a block goes in with one copy, and each
// word costs a marker from the pool's free list and a few bit operations on the block's lanes
// rather than a search of its own. A block is as wide as a run of prose between two marks of
// punctuation mostly is: each block ends in a branch that the words' count decides, which
// cannot be foreseen. Stops, with nothing of the word taken, at anything else (the caller's step
// takes it). Returns where the word at the cursor ends when the blocks show that the caller's
// steps would not take it either (see EndsWordLoop), else null.
const char *TakeWordBlocks(WordCursor &at, const char *end, char *stored, uint32_t limit, MarkerList &list,
                           MarkerPool &pool) {
    const char *wordEnd = nullptr;
#if defined(__SSE2__)
    constexpr uint32_t kWidth = 64;
    constexpr uint64_t kBelowLast = ~uint64_t{0} >> 1;  // every lane but the last
    Marker *tail = list.tail;
    Marker **link = tail ? &tail->next : &list.head;  // where the next record is linked
    Marker *free = pool.LendFree();
    while (end - at.start > kWidth && at.have + kWidth + 1 < limit) {
        const char *const block = at.start;
        uint64_t stops = 0, blanks = 0;
        const BlockLanes lanes0 = LanesAt(block, stops, blanks, 0);
        const BlockLanes lanes1 = LanesAt(block + 16, stops, blanks, 16);
        const BlockLanes lanes2 = LanesAt(block + 32, stops, blanks, 32);
        const BlockLanes lanes3 = LanesAt(block + 48, stops, blanks, 48);
        // A word is taken when the stop after it is a blank with no stop in the next lane (an
        // ASCII word byte; the last lane does not show its next). The words taken are those before
        // the first stop that is not such a blank (all of them when every stop is one).
        const uint64_t untaken = stops & ~(blanks & ~(stops >> 1) & kBelowLast);
        const uint64_t first = untaken & (uint64_t{0} - untaken);
        uint32_t pos = 0;  // a word byte's lane: the start of the next word
        bool starved = false;
        for (uint64_t take = stops & (first - 1); take; take &= take - 1) {
            const auto stop = static_cast<uint32_t>(__builtin_ctzll(take));
            Marker *record = MarkerPool::TakeLent(free);
            if (!record) {
                starved = true;
                break;
            }
            const auto length = static_cast<int32_t>(stop - pos);
            const auto offset = static_cast<int32_t>(pos);
            // Its next is set by the link of the record after it, or below for the last one.
            record->kind = MK_WORD;
            record->srcStart = at.src + offset;
            record->srcLen = length;
            record->outStart = at.out + offset;
            record->outLen = length;
            record->modeName = nullptr;
            *link = record;
            link = &record->next;
            tail = record;
            pos = stop + 1;
        }
        // A stop left below the last lane is the first stop of the next block too, which would
        // take nothing.
        const bool leftInBlock = (first & kBelowLast) != 0;
        if (leftInBlock && !starved && EndsWordLoop(block, static_cast<uint32_t>(__builtin_ctzll(first)), blanks))
            wordEnd = block + __builtin_ctzll(first);
        if (pos == 0) break;
        at.open = tail;
        char *to = stored + at.have;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), lanes0.output);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 16), lanes1.output);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 32), lanes2.output);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 48), lanes3.output);
        to[pos] = '\0';
        at.have += pos;
        at.out += static_cast<int32_t>(pos);
        at.src += static_cast<int32_t>(pos);
        at.start += pos;
        if (leftInBlock || starved) break;
    }
    pool.ReturnLent(free);
    if (tail) tail->next = nullptr;
    list.tail = tail;
#else
    (void)at, (void)end, (void)stored, (void)limit, (void)list, (void)pool;
#endif
    return wordEnd;
}

}  // namespace

// What is found is exactly what flex would match:
// - a run of W bytes followed by a byte that is neither W nor P is rule 101's token (rule 4 and
//   rule 101's second form need a P after the run, the tag rules an ESC);
// - such a run followed by one P and then a byte that is neither W nor P is rule 4's token (rule
//   4 cannot go on without a W, rule 101's second form needs an X after the P);
// - a space, LF or CR LF is rule 103's token where rule 102 cannot match (DecideBlankRun), and no
//   longer rule starts with these bytes.
PlainMatch FindPlainToken(const char *start, const char *end, bool textEnds, BlankRun &run, const char *wordEnd) {
    constexpr PlainMatch kLeave{PlainToken::kNone, 0};
    if (start >= end) return kLeave;
    uint8_t kind = ClassAt(start);
    if (kind == kWordByte) {
        const char *next = wordEnd ? wordEnd : WordEnd(start + 1, end);
        if (next >= end) return kLeave;
        if (ClassAt(next) != kSentencePunct) return {PlainToken::kWord, static_cast<int32_t>(next - start)};
        if (next + 1 >= end) return kLeave;
        uint8_t after = ClassAt(next + 1);
        if (after == kWordByte || after == kSentencePunct) return kLeave;
        return {PlainToken::kSentenceWord, static_cast<int32_t>(next + 1 - start)};
    }
    int32_t length;
    if (kind == kSpaceByte || kind == kLineFeed)
        length = 1;
    else if (kind == kReturn && start + 1 < end && start[1] == '\n')
        length = 2;
    else
        return kLeave;
    if (run.end != end || start < run.from || start >= run.to) run = DecideBlankRun(start, end, textEnds);
    return run.blanks ? PlainMatch{PlainToken::kBlank, length} : kLeave;
}

// What flex matches at a W byte, where only rules 4 and 101 can take more than the byte (the tag
// rules start with ESC, the others with a blank or a P; rule 107 takes one byte, as rule 101
// does at the least). Their matches lie in the run of W and P bytes, where the automaton cannot
// stop, so the longest is found on the run; no two of them end alike (rule 4 ends at a P, rule
// 101 at a W byte). Rule 101's first form is the W bytes from start; its second form is decided
// once for the run (DecideWordRun); rule 4 takes words that each end in one P, up to the first of
// two P in a row or the run's last P. So each token costs its own length to find, beside the
// run's one decision.
RunMatch FindRunToken(const char *start, const char *end, bool textEnds, bool sentenceRule, WordRun &run) {
    constexpr RunMatch kLeave{0, 0};
    if (start >= end || ClassAt(start) != kWordByte) return kLeave;
    if (!run.Holds(start, end)) run = DecideWordRun(start, end, textEnds);
    if (!run.to) return kLeave;
    const char *const to = run.to;
    const char *longest = ShortWordEnd(start + 1, to);
    const char *const firstPunct = longest;
    if (run.lastPunct && start < run.lastPunct) longest = std::max(longest, run.longestEnd);
    int rule = kWordRule;
    if (sentenceRule && firstPunct < to) {
        const char *p = firstPunct;  // the P that ends rule 4's match so far
        while (p + 1 < to && ClassAt(p + 1) != kSentencePunct) {
            const char *next = ShortWordEnd(p + 1, to);
            if (next >= to) break;
            p = next;
        }
        if (p + 1 > longest) {
            longest = p + 1;
            rule = kSentenceWordRule;
        }
    }
    return {rule, static_cast<int32_t>(longest - start)};
}

namespace {

// The blank after the word that ends at next, as the word loop takes it: 1 for a space or a line
// feed, 2 for CR LF; 0 where the loop stops (another byte, or no word byte after the blank).
[[gnu::always_inline]] inline int32_t BlankBeforeWord(const char *next, const char *end) {
    int32_t blank = 1;
    if (*next != ' ') {
        uint8_t kind = ClassAt(next);
        if (kind == kReturn && next[1] == '\n')
            blank = 2;
        else if (kind != kSpaceByte && kind != kLineFeed)
            return 0;
    }
    if (next + blank >= end || ClassAt(next + blank) != kWordByte) return 0;
    return blank;
}

// The word's marker: from the pool's free list where the word opens one and the list has a
// record; else through the chunk, with the members that reads and changes.
[[gnu::always_inline]] inline void MarkLoopWord(ChunkAssembly &chunk, MarkerPool *pool, bool wordStart, WordCursor &at,
                                                int32_t length) {
    Marker *record = pool && wordStart
                         ? AppendFreeMarker(*chunk.currentMarkers, *pool, MK_WORD, at.src, length, at.out, length)
                         : nullptr;
    if (record) {
        at.open = record;
        return;
    }
    chunk.atWordStart = wordStart;
    chunk.openWord = at.open;
    chunk.MarkWordAt(at.src, at.out, length);
    at.open = chunk.openWord;
}

// The word's copy at to, with its space and the NUL after it: where SSE2 is there, the sixteen
// bytes loaded for the word's end when it ended among them (inHead); else a short word in one
// copy of 16 bytes when the buffers hold them (sixteen).
#if defined(__SSE2__)
[[gnu::always_inline]] inline void CopyWordAndSpace(char *to, const char *start, uint32_t length, bool inHead,
                                                    __m128i head) {
    if (inHead)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), head);
    else
        std::memcpy(to, start, length);
    std::memcpy(to + length, " ", 2);
}
#else
inline void CopyWordAndSpace(char *to, const char *start, uint32_t length, bool sixteen) {
    std::memcpy(to, start, length < 16 && sixteen ? 16 : length);
    std::memcpy(to + length, " ", 2);
}
#endif

// Hands the fields that ScanWordsAndBlanks kept in locals back to the chunk and its text buffer.
[[gnu::always_inline]] inline void StoreCursor(ChunkAssembly &chunk, TextBuffer &text, const WordCursor &at,
                                               bool wordStart) {
    chunk.atWordStart = wordStart;
    chunk.openWord = at.open;
    text.length = static_cast<uint16_t>(at.have);
    chunk.srcPos = at.src;
    chunk.outPos = at.out;
}

}  // namespace

// The run of words that each have one blank after them and a word byte after that blank,
// from start: word by word as FindPlainToken and the branches of ScanPlainText below would take
// them (a word token of at most kLongestWord bytes with no dictionary to ask, then a blank token),
// while both fit the chunk's text buffer below the soft limit without growing it. The word and
// its space go in with one copy and one marker. Returns where the run ends (a token start).
// The bytes from start up to end are followed by flex's end-of-buffer NUL, no word byte, so the
// word's end is found without a bound check.
char *ScanWordsAndBlanks(ChunkAssembly &chunk, char *start, char *const end, const char **wordEnd) {
    *wordEnd = nullptr;
    TextBuffer *text = chunk.chunkText;
    if (!text || !text->text || text->readPos != 0 || ClassAt(end) == kWordByte || ClassAt(start) != kWordByte)
        return start;
    // The fields that the loop changes, in locals: the copies into the text buffer are byte
    // stores, after which the compiler would load every member again.
    char *const stored = text->text;
    const uint32_t capacity = text->capacity;
    // A word and its space must stay below both the soft limit and the buffer's capacity.
    const uint32_t limit = capacity < kChunkSoftLimit + 1 ? capacity : kChunkSoftLimit + 1;
    WordCursor at{start, text->length, chunk.srcPos, chunk.outPos, chunk.openWord};
    // Each word after a blank opens a marker: from the pool's free list where it has one.
    MarkerList *const list = chunk.currentMarkers;
    MarkerPool *const pool = list ? chunk.resources.markerPool : nullptr;
    bool wordStart = chunk.atWordStart;
    const char *found = nullptr;
    for (;;) {  // at.start is a word byte
        if (pool && wordStart) {
            found = TakeWordBlocks(at, end, stored, limit, *list, *pool);
            if (found) break;
        }
        const char *next = nullptr;
#if defined(__SSE2__)
        // The word's first sixteen bytes, loaded once: searched for its end and, when it ends
        // among them, stored as its copy.
        __m128i head = _mm_setzero_si128();
        if (end - at.start >= 16 && at.have + 16 < capacity) {
            head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at.start));
            next = WordEndIn(head, at.start);
        }
        const bool inHead = next != nullptr;
#endif
        if (!next) next = WordEndBeforeSentinel(at.start + 1, end);
        if (next >= end) break;
        const int32_t blank = BlankBeforeWord(next, end);
        if (blank == 0) break;
        uint32_t length = static_cast<uint32_t>(next - at.start);
        if (length > static_cast<uint32_t>(kLongestWord) || at.have + length + 1 >= limit) break;
        MarkLoopWord(chunk, pool, wordStart, at, static_cast<int32_t>(length));
#if defined(__SSE2__)
        CopyWordAndSpace(stored + at.have, at.start, length, inHead, head);
#else
        CopyWordAndSpace(stored + at.have, at.start, length, end - at.start >= 16 && at.have + 16 < capacity);
#endif
        at.PassWordAndBlank(length, blank);
        wordStart = true;
    }
    StoreCursor(chunk, *text, at, wordStart);
    *wordEnd = found;
    return at.start;
}

// The spaces that follow a blank in a run decided as blanks (blankRun): each is rule 103's token,
// one space of output as OnBlank makes it. They go in many at a time while the chunk's text
// buffer has room for them below the soft limit; where an append would need more room, or the
// chunk would end, the caller goes on blank by blank, so that the host sees the same calls.
char *EmitSpacesOfRun(ChunkAssembly &chunk, const BlankRun &blankRun, char *start) {
    static constexpr char kSpaces[] = "                                                                ";
    constexpr uint32_t kMost = sizeof kSpaces - 1;
    TextBuffer *text = chunk.chunkText;
    if (!blankRun.blanks || !text || !text->text || text->readPos != 0) return start;
    for (;;) {
        uint32_t have = text->length;
        if (have + 1 > kChunkSoftLimit || have + 1 >= text->capacity) break;
        uint32_t most = std::min({kMost, kChunkSoftLimit - have, text->capacity - 1u - have});
        uint32_t n = 0;
        while (n < most && start + n < blankRun.to && ClassAt(start + n) == kSpaceByte) ++n;
        if (n == 0) break;
        chunk.EmitText(kSpaces, n);
        chunk.srcPos += static_cast<int32_t>(n);
        start += n;
        if (n < most) break;  // the run's spaces end here
    }
    return start;
}
