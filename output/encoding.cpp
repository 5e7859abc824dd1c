// Output text encoding: maps the message text to code page 437 and inserts in-band control codes.
#include "output/encoding.h"

#include <cstring>

#include "core/fast_paths.h"

namespace {

// Code page 437 byte for each Windows-1252 byte from 0x80; bytes below 0x80 are unchanged.
// clang-format off
constexpr uint8_t kCodePage437[128] = {
    /* 0x80 */ 0x80, 0x20, 0x2C, 0x9F, 0x22, 0x20, 0x20, 0x20, 0x5E, 0x20, 0x53, 0x3C, 0x45, 0x20, 0x20, 0x20,
    /* 0x90 */ 0x20, 0x60, 0x27, 0x22, 0x22, 0x20, 0x20, 0x20, 0x7E, 0x20, 0x73, 0x3E, 0x65, 0x20, 0x20, 0x59,
    /* 0xA0 */ 0x20, 0xAD, 0x9B, 0x9C, 0x20, 0x9D, 0x7C, 0x15, 0x20, 0x20, 0xA6, 0xAE, 0xAA, 0x2D, 0x20, 0x20,
    /* 0xB0 */ 0xF8, 0xF1, 0xB2, 0xB3, 0x27, 0xE6, 0x20, 0xFA, 0x20, 0x20, 0xA7, 0xAF, 0xAC, 0xAB, 0x20, 0xA8,
    /* 0xC0 */ 0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    /* 0xD0 */ 0x44, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x99, 0x78, 0x20, 0x55, 0x55, 0x55, 0x9A, 0x59, 0xDE, 0xE1,
    /* 0xE0 */ 0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    /* 0xF0 */ 0x64, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0xF6, 0x20, 0x97, 0xA3, 0x96, 0x81, 0x79, 0x20, 0x98,
};
// clang-format on

constexpr uint8_t kEuro = 0x80;    // Windows-1252
constexpr uint8_t kSharpS = 0xE1;  // code page 437
constexpr uint8_t kDC1 = 0x11;     // opens the sequences that stand for short tags
constexpr uint8_t kSI = 0x0F;      // opens the spelling and address toggles

// A short byte string: a character's expansion or a control sequence. The bytes past length
// are zero.
struct Piece {
    uint8_t length;
    uint8_t bytes[8];
};

constexpr Piece Join(const Piece &first, const Piece &second) {
    Piece joined = first;
    for (uint8_t i = 0; i < second.length; ++i) joined.bytes[joined.length + i] = second.bytes[i];
    joined.length = static_cast<uint8_t>(joined.length + second.length);
    return joined;
}

constexpr Piece kNoSequence = {};
constexpr Piece kSpelling = {4, {0x20, kSI, 'S', 0x20}};
constexpr Piece kAddress = {4, {0x20, kSI, 'A', 0x20}};
constexpr Piece kAddressThenSpelling = Join(kAddress, kSpelling);
constexpr Piece kSpellingThenAddress = Join(kSpelling, kAddress);
constexpr Piece kQuote = {4, {0x20, kDC1, '"', 0x20}};
constexpr Piece kSpellModes[3] = {
    {4, {0x20, kDC1, '/', 0x20}},       // every value but 2 and 3
    {5, {0x20, kDC1, '/', '+', 0x20}},  // 2
    {3, {kDC1, '/', '~'}},              // 3
};

// What one input byte becomes outside spell-mode stretches: mapped, then expanded or blanked.
// Inside them a byte is only mapped (kCodePage437 below 0x80 is the identity).
struct Expanded {
    uint8_t length;
    uint8_t bytes[3];
};

constexpr uint8_t Mapped(uint8_t input) { return input < 0x80 ? input : kCodePage437[input - 0x80]; }

constexpr Expanded ExpandedOf(uint8_t input) {
    uint8_t mapped = Mapped(input);
    if (input == kEuro) return {3, {'E', 'U', 'R'}};
    if (mapped == kSharpS) return {2, {'s', 's'}};
    if (mapped < 0x0E || mapped > 0xAF) return {1, {' ', 0, 0}};
    return {1, {mapped, 0, 0}};
}

// Mapping and expansion of every byte value, looked up rather than worked out for every byte of
// every message.
struct ByteTables {
    uint8_t mapped[256];
    Expanded expanded[256];
    uint8_t single[256];  // the one byte a byte becomes outside stretches; 0 when it becomes more
};

constexpr ByteTables MakeByteTables() {
    ByteTables tables{};
    for (int c = 0; c < 256; ++c) {
        tables.mapped[c] = Mapped(static_cast<uint8_t>(c));
        tables.expanded[c] = ExpandedOf(static_cast<uint8_t>(c));
        tables.single[c] = tables.expanded[c].length == 1 ? tables.expanded[c].bytes[0] : 0;
    }
    return tables;
}

constexpr ByteTables kBytes = MakeByteTables();

constexpr bool NoByteBecomesNul() {
    for (const Expanded &expanded : kBytes.expanded)
        if (expanded.length == 1 && expanded.bytes[0] == 0) return false;
    return true;
}
static_assert(NoByteBecomesNul(), "0 in the single table means a longer expansion");

// The longest any byte becomes, and the longest sequence any marker becomes.
constexpr uint32_t kLongestExpansion = 3;
constexpr uint32_t kLongestSequence = 8;

// Eight bytes at a time: loads, and the tests that let the passes skip ordinary text.
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t Load8(const uint8_t *bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void Store8(uint8_t *bytes, uint64_t word) { std::memcpy(bytes, &word, sizeof word); }

// True when every byte is printable ASCII (0x0E to 0x7F), which the character pass leaves as it
// is: no high bit, and no byte below 0x0E (the borrow test is exact for existence).
bool Printable8(uint64_t word) {
    uint64_t below = (word - kEveryByte * 0x0E) & ~word;
    return ((word | below) & kHighBits) == 0;
}

bool AllPrintable(const uint8_t *text, uint32_t length) {
    uint32_t p = 0;
    for (; p + 8 <= length; p += 8)
        if (!Printable8(Load8(text + p))) return false;
    for (; p < length; ++p)
        if (!IsPrintableByte(text[p])) return false;
    return true;
}

// Bytes of 0x80 and above: the only ones that can grow (the euro sign and ß).
uint32_t HighBytes(const uint8_t *text, uint32_t length) {
    uint32_t count = 0, p = 0;
    // The high bits moved to the bottom of each byte and added up across the word.
    for (; p + 8 <= length; p += 8)
        count += static_cast<uint32_t>(((Load8(text + p) & kHighBits) >> 7) * kEveryByte >> 56);
    for (; p < length; ++p) count += CanGrow(text[p]);
    return count;
}

// The markers the engine takes in-band; they become sequences and stay where they were.
bool InBand(int32_t kind) { return IsInBandKind(kind); }

// The control-code pass's state over one message: spelling (S), address (A), address held
// behind spelling (H), and the last spell-mode value; scratch holds the last sequence that
// carries a marker's value.
struct ControlState {
    bool spelling = false;
    bool address = false;
    bool held = false;
    const Piece *spellMode = &kSpellModes[0];  // the sequence of the last spell-mode value
    Piece scratch = {};
};

const Piece &SpellModeSequence(uint32_t spellMode) { return kSpellModes[spellMode == 2 ? 1 : spellMode == 3 ? 2 : 0]; }

// The sequence a marker becomes (length 0 for none), updating the state. SPELL and PRON markers
// toggle whatever their value; a spell-mode value 0 repeats the last one, closing its stretch.
// The sequence stays valid until the next call with the same state.
[[gnu::always_inline]] inline const Piece &SequenceFor(ControlState &state, const Marker &marker) {
    switch (marker.kind) {
        case MK_SPELLMODE:
            if (marker.value != 0) state.spellMode = &SpellModeSequence(marker.value);
            return *state.spellMode;
        case MK_QUOTE:
            return kQuote;
        case MK_POS:
            state.scratch = {5, {0x20, kDC1, '@', static_cast<uint8_t>(marker.value), 0x20}};
            return state.scratch;
        case MK_P:
            state.scratch = {5, {0x20, kDC1, 'P', static_cast<uint8_t>(0x30 + marker.value), 0x20}};
            return state.scratch;
        case MK_SPELL: {
            const Piece *sequence = &kSpelling;
            if (!state.spelling && state.address) {
                sequence = &kAddressThenSpelling;
                state.address = false;
                state.held = true;
            } else if (state.spelling && state.held) {
                sequence = &kSpellingThenAddress;
                state.held = false;
                state.address = true;
            }
            state.spelling = !state.spelling;
            return *sequence;
        }
        case MK_PRON:
            if (state.held && state.spelling) {
                state.held = false;
                state.address = false;
                return kNoSequence;
            }
            if (!state.address && state.spelling) {
                state.address = true;
                state.held = true;
                return kNoSequence;
            }
            state.address = !state.address;
            return kAddress;
        default:
            return kNoSequence;
    }
}

// Bytes appended at the end of the text to switch off what the message left on.
uint32_t ClosingLength(const ControlState &state) {
    return (state.spelling ? kSpelling.length : 0) + (state.address ? kAddress.length : 0);
}

// The two buffers and the working text length; frame.last is written once a pass is through.
struct TextEdit {
    uint8_t *text;
    uint8_t *counts;
    uint32_t length;
    uint32_t capacity;

    explicit TextEdit(const MessageFrame &frame)
        : text(frame.buffers[0]), counts(frame.buffers[1]), length(frame.last), capacity(frame.capacity) {}

    // Moves both buffers from at to the end once, right by n; the new bytes count no markers.
    // Refused when the text would reach the capacity.
    bool Insert(uint32_t at, const uint8_t *bytes, uint32_t n) {
        if (length + n >= capacity) return false;
        std::memmove(text + at + n, text + at, length - at);
        std::memmove(counts + at + n, counts + at, length - at);
        std::memcpy(text + at, bytes, n);
        std::memset(counts + at, 0, n);
        length += n;
        return true;
    }
};

// Writes the text of a message that has none: a mode switch says its mode name, an
// articulation "A" and its letter.
OutputResult WriteTextlessMessage(MessageFrame &frame, const Marker *markers) {
    const Marker *marker = markers;
    while (marker && marker->kind != MK_MODE && marker->kind != MK_ART) marker = marker->next;
    if (!marker) return kOutputDone;
    uint8_t articulation[2] = {'A', static_cast<uint8_t>(marker->value)};
    const uint8_t *bytes = articulation;
    size_t length = sizeof articulation;
    if (marker->kind == MK_MODE) {
        bytes = reinterpret_cast<const uint8_t *>(marker->modeName ? marker->modeName : "");
        length = std::strlen(reinterpret_cast<const char *>(bytes));
        if (length == 0) return kOutputFailed;
    }
    if (length >= frame.capacity) return kOutputFailed;
    std::memcpy(frame.buffers[0], bytes, length);
    std::memset(frame.buffers[1], 0, length);
    frame.last = static_cast<uint16_t>(length);
    return kOutputDone;
}

uint32_t TextlessLength(const Marker *markers) {
    for (const Marker *marker = markers; marker; marker = marker->next) {
        if (marker->kind == MK_ART) return 2;
        if (marker->kind == MK_MODE) return marker->modeName ? std::strlen(marker->modeName) : 0;
    }
    return 0;
}

// Follows the text and its markers as the two passes do and adds up the bytes they make.
class EncodingMeasure {
public:
    explicit EncodingMeasure(const Marker *markers) : marker_(markers), origin_(markers ? markers->outStart : 0) {}

    // Takes the markers standing at or before position p, then the byte at p.
    void Step(uint32_t p, uint8_t byte) {
        while (marker_ && static_cast<int64_t>(marker_->outStart) - origin_ <= static_cast<int64_t>(p)) Take();
        total_ += spelled_ ? 1 : kBytes.expanded[byte].length;
    }
    void TakeRest() {
        while (marker_) Take();
    }
    uint32_t Total() const { return total_ + ClosingLength(state_); }
    // A cut inside a spell-mode stretch gets the marker that closes it.
    uint32_t TotalAtCut() const { return Total() + (spelled_ ? state_.spellMode->length : 0); }

private:
    void Take() {
        if (marker_->kind == MK_SPELLMODE) spelled_ = !spelled_;
        total_ += SequenceFor(state_, *marker_).length;
        marker_ = marker_->next;
    }

    const Marker *marker_;
    int64_t origin_;
    ControlState state_;
    bool spelled_ = false;
    uint32_t total_ = 0;
};

// The first position from from on whose count is not zero; length when none is.
uint32_t NextCounted(const uint8_t *counts, uint32_t from, uint32_t length) {
    uint32_t p = from;
    for (; p + 8 <= length; p += 8) {
        uint64_t word = Load8(counts + p);
        if (word != 0) return p + static_cast<uint32_t>(__builtin_ctzll(word)) / 8;
    }
    for (; p < length; ++p)
        if (counts[p] != 0) return p;
    return length;
}

// The bytes the control-code pass adds to a text of length bytes: each in-band marker's
// sequence in chain order, then the closing ones, until one would bring the text to the
// capacity (that one and every later one are refused).
uint32_t SequenceRoom(const Marker *markers, uint32_t length, uint32_t capacity) {
    ControlState state;
    uint32_t total = length;
    auto fits = [&](uint32_t n) {
        if (total + n >= capacity) return false;
        total += n;
        return true;
    };
    for (const Marker *marker = markers; marker; marker = marker->next) {
        uint32_t n = SequenceFor(state, *marker).length;  // 0 for the kinds that are not in-band
        if (n != 0 && !fits(n)) return total - length;
    }
    if (state.spelling && !fits(kSpelling.length)) return total - length;
    if (state.address) fits(kAddress.length);
    return total - length;
}

// The one-pass rewrite's moves, the old text and counts standing room bytes on: copies their
// positions read to end back to write, and returns the new write. Short stretches go in whole
// words where at least a word lies between write and the first byte not yet read: a word's
// bytes past the stretch then land on bytes already read, and are written over later, as the
// new text goes on from there.
[[gnu::always_inline]] inline uint32_t CopyBack(uint8_t *text, uint8_t *counts, uint32_t room, uint32_t length,
                                                uint32_t read, uint32_t write, uint32_t end) {
    uint32_t n = end - read;
    if (n == 0) return write;
    if (n <= 32 && room + read - write >= 8 && end + 8 <= length) {
        for (uint32_t i = 0; i < n; i += 8) {
            Store8(text + write + i, Load8(text + room + read + i));
            Store8(counts + write + i, Load8(counts + room + read + i));
        }
    } else {
        std::memmove(text + write, text + room + read, n);
        std::memmove(counts + write, counts + room + read, n);
    }
    return write + n;
}

// Writes a sequence at write, counting no marker; in whole words when wide (a word lies between
// write and the first byte not yet read). Returns the new write.
[[gnu::always_inline]] inline uint32_t PutSequence(uint8_t *text, uint8_t *counts, bool wide, uint32_t write,
                                                   const Piece &sequence) {
    if (wide) {
        Store8(text + write, Load8(sequence.bytes));
        Store8(counts + write, 0);
    } else {
        std::memcpy(text + write, sequence.bytes, sequence.length);
        std::memset(counts + write, 0, sequence.length);
    }
    return write + sequence.length;
}

// The control-code pass with the room its sequences take known first: the text and its counts
// move to the end of that room once, and are copied back to the front stretch by stretch, each
// sequence written in its place on the way. Each byte moves twice, where inserting in place moves
// the rest of the text again for every sequence. Statuses, text, counts and markers come out as
// the general pass leaves them. Kept out of line, so that the pass stays cheap for the many
// messages without an in-band marker.
[[gnu::noinline]] OutputResult InsertInOnePass(MessageFrame &frame, Marker *markers) {
    const uint32_t length = frame.last, capacity = frame.capacity;
    const uint32_t room = SequenceRoom(markers, length, capacity);
    uint8_t *text = frame.buffers[0];
    uint8_t *counts = frame.buffers[1];
    if (room != 0) {
        std::memmove(text + room, text, length);
        std::memmove(counts + room, counts, length);
    }
    // The old text and counts now stand room bytes on. Below read they have been copied back to
    // below write; write - read is what the sequences so far added, never more than room, so
    // nothing is written over what is still to be read. The walk's state is kept in locals (the
    // byte stores could reach anything a reference or a closure holds).
    const uint8_t *oldCounts = counts + room;
    uint32_t read = 0, write = 0;
    ControlState state;
    bool refused = false;                 // once a sequence did not fit, no further one is inserted
    uint32_t at = 0, from = 0, left = 0;  // left: markers still counted at at
    // The chain in order, each marker at the next position the counts give it; those beyond the
    // counted ones stand at the end, where the segmenter closes a spell-mode stretch cut there.
    for (Marker *marker = markers; marker; marker = marker->next) {
        if (left == 0) {
            at = NextCounted(oldCounts, from, length);
            left = at < length ? oldCounts[at] : 0;
            from = at < length ? at + 1 : length;
        }
        if (left != 0) --left;
        // The marker's sequence goes in front of the byte at at, or the marker moves with its byte.
        const Piece &sequence = SequenceFor(state, *marker);
        if (!InBand(marker->kind)) {
            marker->outStart += static_cast<int32_t>(write - read);
            continue;
        }
        if (sequence.length == 0 || refused) continue;
        if (write - read + length + sequence.length >= capacity) {
            refused = true;
            continue;
        }
        write = CopyBack(text, counts, room, length, read, write, at);
        read = at;
        write = PutSequence(text, counts, room + read - write >= 8, write, sequence);
    }
    write = CopyBack(text, counts, room, length, read, write, length);
    read = length;

    // Switch off at the end what the message switched on.
    auto close = [&](const Piece &closing) {
        if (refused) return;
        if (write - read + length + closing.length >= capacity) {
            refused = true;
            return;
        }
        write = PutSequence(text, counts, false, write, closing);
    };
    if (state.spelling) close(kSpelling);
    if (state.address) close(kAddress);
    frame.last = static_cast<uint16_t>(write);
    return refused ? kOutputFailed : kOutputDone;
}

}  // namespace

OutputResult MapCharacters(MessageFrame &frame, Marker *markers) {
    return MapCharacters(frame, markers, SummarizeMarkers(markers));
}

bool PassesChangeMessage(const MessageFrame &frame, const MarkerSummary &summary) {
    if (frame.last == 0) return true;  // the control-code pass may write a text
    return summary.spellMode || summary.inBand ||
           !(summary.printableText || AllPrintable(frame.buffers[0], frame.last));
}

OutputResult MapCharacters(MessageFrame &frame, Marker *markers, const MarkerSummary &summary) {
    // Printable text maps to itself and grows nowhere, inside spell-mode stretches as outside
    // them, so neither the text nor any marker changes.
    if (kFastPaths && (summary.printableText || AllPrintable(frame.buffers[0], frame.last))) return kOutputDone;

    TextEdit edit(frame);
    uint8_t *text = edit.text;
    const uint8_t *counts = edit.counts;
    uint32_t length = edit.length;  // kept apart from edit, so that it can stay in a register
    Marker *marker = markers;
    bool spelled = false;  // inside a spell-mode stretch: mapped only
    bool refused = false;  // once an expansion did not fit, the rest keep their first byte only
    int32_t added = 0;
    for (uint32_t p = 0; p < length; ++p) {
        // The common run: no marker stands here, no stretch is open and the byte stays one byte.
        if (kFastPaths && !spelled) {
            uint8_t single;
            while (p < length && counts[p] == 0 && (single = kBytes.single[text[p]]) != 0) text[p++] = single;
            if (p == length) break;
        } else if (kFastPaths) {
            // Inside a stretch every byte is mapped only, up to the next marker.
            for (; p < length && counts[p] == 0; ++p) text[p] = kBytes.mapped[text[p]];
            if (p == length) break;
        }
        for (uint8_t n = counts[p]; n > 0 && marker; --n, marker = marker->next) {
            marker->outStart += added;
            if (marker->kind == MK_SPELLMODE) spelled = !spelled;
        }
        uint8_t input = text[p];
        if (spelled) {
            text[p] = kBytes.mapped[input];
            continue;
        }
        const Expanded expanded = kBytes.expanded[input];
        text[p] = expanded.bytes[0];
        if (expanded.length == 1 || refused) continue;
        uint32_t rest = expanded.length - 1u;
        if (!edit.Insert(p + 1, expanded.bytes + 1, rest)) {
            refused = true;
            continue;
        }
        length = edit.length;
        added += static_cast<int32_t>(rest);
        p += rest;
    }
    // Markers at the end of the text (a spell-mode stretch closed at a cut) stay at the end.
    if (added != 0)
        for (; marker; marker = marker->next) marker->outStart += added;
    frame.last = static_cast<uint16_t>(length);
    return refused ? kOutputFailed : kOutputDone;
}

OutputResult InsertControlCodes(MessageFrame &frame, Marker *markers) {
    return InsertControlCodes(frame, markers, SummarizeMarkers(markers));
}

OutputResult InsertControlCodes(MessageFrame &frame, Marker *markers, const MarkerSummary &summary) {
    if (frame.last == 0) return WriteTextlessMessage(frame, markers);
    // Without in-band markers the pass inserts nothing and moves no marker.
    if (kFastPaths && !summary.inBand) return kOutputDone;
    if (kFastPaths) return InsertInOnePass(frame, markers);
    TextEdit edit(frame);
    ControlState state;
    bool refused = false;  // once a sequence did not fit, no further one is inserted
    int32_t added = 0;
    // Puts the marker's sequence in front of the byte at p, or moves the marker with its byte.
    auto place = [&](Marker &marker, uint32_t &p) {
        const Piece &sequence = SequenceFor(state, marker);
        if (!InBand(marker.kind)) {
            marker.outStart += added;
            return;
        }
        if (sequence.length == 0 || refused) return;
        if (!edit.Insert(p, sequence.bytes, sequence.length)) {
            refused = true;
            return;
        }
        added += sequence.length;
        p += sequence.length;
    };

    Marker *marker = markers;
    for (uint32_t p = 0; p < edit.length && marker; ++p) {
        for (uint8_t n = edit.counts[p]; n > 0 && marker; --n, marker = marker->next) place(*marker, p);
    }
    // Markers at the end of the text: the segmenter closes a spell-mode stretch cut here.
    uint32_t end = edit.length;
    for (; marker; marker = marker->next) place(*marker, end);

    // Switch off at the end what the message switched on.
    if (state.spelling && !refused) refused = !edit.Insert(edit.length, kSpelling.bytes, kSpelling.length);
    if (state.address && !refused) refused = !edit.Insert(edit.length, kAddress.bytes, kAddress.length);
    frame.last = static_cast<uint16_t>(edit.length);
    return refused ? kOutputFailed : kOutputDone;
}

uint32_t EncodedLength(const char *text, uint32_t length, const Marker *markers) {
    if (length == 0) return TextlessLength(markers);
    EncodingMeasure measure(markers);
    for (uint32_t p = 0; p < length; ++p) measure.Step(p, static_cast<uint8_t>(text[p]));
    measure.TakeRest();
    return measure.Total();
}

uint64_t EncodingBound(const char *text, uint32_t length, uint32_t inBandMarkers) {
    // Only bytes of 0x80 and above grow, none beyond kLongestExpansion; no marker's sequence,
    // nor the closing ones, is longer than kLongestSequence.
    return EncodingBound(length, HighBytes(reinterpret_cast<const uint8_t *>(text), length), inBandMarkers);
}

uint64_t EncodingBound(uint32_t length, uint32_t growingBytes, uint32_t inBandMarkers) {
    return length + uint64_t{growingBytes} * (kLongestExpansion - 1) + (uint64_t{inBandMarkers} + 3) * kLongestSequence;
}

uint32_t FittingLength(const char *text, uint32_t length, const Marker *markers, uint32_t capacity) {
    // The bound first, with the markers that the walk below would take: a message below it fits
    // however it is cut.
    if (kFastPaths) {
        const int64_t origin = markers ? markers->outStart : 0;
        uint32_t inBand = 0;
        for (const Marker *m = markers; m && int64_t{m->outStart} - origin < int64_t{length}; m = m->next)
            inBand += InBand(m->kind);
        if (EncodingBound(text, length, inBand) < capacity) return length;
    }

    EncodingMeasure measure(markers);
    uint32_t fitting = 0;
    for (uint32_t p = 0; p < length; ++p) {
        measure.Step(p, static_cast<uint8_t>(text[p]));
        // The segmenter may cut shorter than asked, so every cut up to the result must fit.
        if (measure.TotalAtCut() >= capacity) break;
        fitting = p + 1;
    }
    return fitting;
}
