// The cut of a short one-word (word read mode) or one-byte (spell read mode) message.
#include "output/short_cut.h"

#include "output/cut_steps.h"
#include "output/encoding.h"

namespace {

// No message this short reaches the budget's first limit, whatever its bytes weigh (32 of the
// heaviest weigh 800 of 832), nor an encoding near the buffer's size (each byte at most three,
// no in-band sequence among word markers): neither can cut it shorter.
constexpr uint32_t kShortMessage = 32;

// What the cut asks of a byte, looked up once: whether it is white space, and whether the
// encoding passes leave it as it is.
constexpr uint8_t kWhite = 1;
constexpr uint8_t kUnprintable = 2;

struct ByteClasses {
    uint8_t of[256];
};

constexpr ByteClasses MakeByteClasses() {
    ByteClasses classes{};
    for (int c = 0; c < 256; ++c) {
        auto byte = static_cast<uint8_t>(c);
        classes.of[c] = static_cast<uint8_t>((IsCutWhite(byte) ? kWhite : 0) |
                                             (IsPrintableByte(byte) ? 0 : kUnprintable));
    }
    return classes;
}

constexpr ByteClasses kClasses = MakeByteClasses();

struct ShortText {
    uint32_t length;  // above kShortMessage when the message would be longer
    bool printable;   // of the bytes up to length
};

// The message by read mode: the leading white space and the word after it, or the byte after it.
ShortText ShortLength(int32_t readMode, const uint8_t *text, uint32_t length) {
    uint8_t seen = 0;
    uint32_t n = 0;
    for (; n < length && n <= kShortMessage; ++n) {
        uint8_t c = kClasses.of[text[n]];
        if (!(c & kWhite)) break;
        seen |= c;
    }
    uint32_t end = n;
    if (readMode == kReadSpell) {
        if (n < length) seen |= kClasses.of[text[end++]];
    } else {
        for (; end < length && end <= kShortMessage; ++end) {
            uint8_t c = kClasses.of[text[end]];
            if (c & kWhite) break;
            seen |= c;
        }
    }
    return ShortText{end, (seen & kUnprintable) == 0};
}

// True when every marker before length is a word marker and the positions up to length never
// go back: then none of them sets a mode, ends the message, opens a stretch or becomes a
// sequence, and the segmenter's walks over them all agree. last: the last marker before
// length (the head when there is none), rest: the first one from length on.
bool OnlyWordMarkers(Marker *head, uint32_t length, Marker *&last, Marker *&rest) {
    uint32_t previous = 0;
    last = head;
    for (rest = head->next; rest; rest = rest->next) {
        uint32_t position = PositionFromHead(head, rest);
        if (position < previous) return false;
        if (position >= length) break;
        if (rest->kind != MK_WORD) return false;
        previous = position;
        last = rest;
    }
    // Markers at the cut itself change nothing, but one behind them must not stand before it.
    for (const Marker *m = rest; m; m = m->next) {
        uint32_t position = PositionFromHead(head, m);
        if (position < length) return false;
        if (position > length) break;
    }
    return true;
}

}  // namespace

bool CutShortMessage(ReadSettings &settings, const char *text, uint32_t textLength, MarkerList &markers,
                     const ResourceTable &resources, MessageCut &cut) {
    Marker *head = markers.head;
    if (!head || head->kind != MK_CHUNK) return false;
    if (settings.readMode != kReadWord && settings.readMode != kReadSpell) return false;
    ShortText message = ShortLength(settings.readMode, reinterpret_cast<const uint8_t *>(text), textLength);
    uint32_t length = message.length;
    if (length > kShortMessage || length == 0) return false;
    Marker *last, *rest;
    if (!OnlyWordMarkers(head, length, last, rest)) return false;

    // No marker before the cut carries a mode on, so none is restated for the rest. The summary
    // is the segmenter's: the header, word markers left out, and whether the text is printable
    // as its weighing found.
    settings.spellMode = settings.spellOn = settings.pronOn = 0;
    MarkerSummary summary;
    NoteMarker(summary, MK_CHUNK);
    summary.printableText = message.printable;
    if (length >= textLength) {
        // The whole rest of the text, with the chunk's markers and its head as the header; with
        // markers past the text (which go along), the general cut.
        if (rest) return false;
        cut = MessageCut{kOutputDone, length, markers, summary};
        ClearMarkerList(markers);
        return true;
    }
    Marker *header = NewMarker(resources);
    if (!header) {
        cut = MessageCut{kOutputFailed, 0, {}, {}};
        return true;
    }
    int64_t srcLen = SourceLengthOfCut(head, last, rest, length);
    FillHeader(header, head, srcLen, length);
    Marker *tail = header;
    if (last != head) {
        header->next = head->next;
        tail = last;
        last->next = nullptr;
    }
    head->next = rest;
    if (!rest) markers.tail = head;
    AdvanceHead(head, srcLen, length);
    cut = MessageCut{kOutputDone, length, {header, tail}, summary};
    return true;
}
