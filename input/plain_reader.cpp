// The plain-text reader: detection, decoding, line ends, control characters and ESC.
#include "input/plain_reader.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "input/characters.h"

namespace tppin {

namespace {

// Bytes that are written as they are and stand for one character each: printable ASCII, and in
// Windows-1252 every assigned byte above it.
struct ByteTables {
    bool ascii[256] = {};
    bool windows[256] = {};
    // Control bytes and 0x7F stay false in both tables, so they end a run in Process and are
    // handled one at a time.
    ByteTables() {
        for (int b = 0x20; b < 0x7F; ++b) ascii[b] = windows[b] = true;
        for (int b = 0x80; b < 0x100; ++b) windows[b] = CharacterOfByte(static_cast<uint8_t>(b)) >= 0;
    }
};
const ByteTables kBytes;

// The length of the front of p[0..n) that is printable ASCII, sixteen bytes at a time where
// SSE2 is there.
size_t AsciiPrefix(const uint8_t *p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // Bytes above 0x7F are negative as signed bytes, so below 0x20 too.
        unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, low), _mm_cmpeq_epi8(v, del))));
        // The lowest set bit belongs to the first byte that stops the run: a mask of 0x0028 gives
        // i + 3.
        if (stop) return i + static_cast<size_t>(__builtin_ctz(stop));
    }
#endif
    while (i < n && kBytes.ascii[p[i]]) ++i;
    return i;
}

}  // namespace

// Returns the length of the character, 0 when the bytes end before it does, or minus the number of
// bytes to give up as one invalid piece. n must be at least 1, as the lead byte is read unchecked.
// E2 82 AC gives 3 and c = 0x20AC; E2 82 alone gives 0; E2 82 41 gives -2, so that 0x41 is read
// again as a character.
int DecodeUtf8(const uint8_t *bytes, size_t n, uint32_t &c) {
    uint8_t lead = bytes[0];
    int length;
    // Narrowed bounds hold for the second byte only: they shut out overlong forms (E0, F0),
    // surrogates (ED) and codes above 0x10FFFF (F4).
    uint8_t low = 0x80, high = 0xBF;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<size_t>(i) >= n) return 0;
        uint8_t b = bytes[i];
        if (b < low || b > high) return -i;
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (b & 0x3F);
    }
    return length;
}

int32_t DetectEncoding(const uint8_t *bytes, size_t n, bool complete) {
    size_t i = 0;
    while (i < n) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        uint32_t c = 0;
        int length = DecodeUtf8(bytes + i, n - i, c);
        // A character cut by the end of the bytes speaks against UTF-8 only when nothing can
        // follow it; otherwise the valid bytes before it decide.
        if (length < 0 || (length == 0 && complete)) return TPPIN_ENCODING_WINDOWS_1252;
        if (length == 0) break;
        i += static_cast<size_t>(length);
    }
    return TPPIN_ENCODING_UTF8;
}

PlainReader::PlainReader(const ReaderSettings &settings, Output &output, Notes &notes)
    : settings_(settings), output_(output), notes_(notes), encoding_(settings.encoding) {
    // Process tests only for the two byte orders, so one left open has to be settled before the
    // first piece.
    if (encoding_ == TPPIN_ENCODING_UTF16) encoding_ = TPPIN_ENCODING_UTF16LE;
    place_.offset = settings.start;
}

bool PlainReader::Feed(const uint8_t *bytes, size_t length, bool final) {
    if (notes_.Failed()) return false;
    size_t used;
    // Process stops before what it can't decide yet: a cut character, a CR at the end, or too few
    // bytes for detection. Those bytes wait in pending_ and are read again from their start with
    // the next piece, so Process must not write or count them before it returns.
    if (pending_.empty()) {
        used = Process(bytes, length, final);
        pending_.assign(reinterpret_cast<const char *>(bytes) + used, length - used);
    } else {
        pending_.append(reinterpret_cast<const char *>(bytes), length);
        used = Process(reinterpret_cast<const uint8_t *>(pending_.data()), pending_.size(), final);
        pending_.erase(0, used);
    }
    if (notes_.Failed()) return false;
    if (final) output_.Map().SetEnd(place_);
    return true;
}

bool PlainReader::Invalid(uint32_t inLength) {
    ++output_.Counts().replaced;
    // In strict mode nothing is written and place_ stays at the bad bytes, so the error points at
    // them; the false makes Process stop.
    if (settings_.strict) {
        notes_.Fail(TPPIN_E_ENCODING, place_,
                    std::string("invalid ") + tppin_encoding_name(encoding_) + " input");
        return false;
    }
    output_.Run(" ", 1, place_, inLength);
    Advance(inLength);
    return true;
}

// tagState_ is 1 after ESC and 2 after ESC /. For ESC /+ it goes 1, 2, 0 and region_ becomes '+';
// an ESC /~ inside that region then changes nothing.
void PlainReader::TrackRegion(uint32_t c) {
    if (tagState_ == 2 && (c == '+' || c == '~')) {
        if (region_ == 0) region_ = c;       // ESC /+ or ESC /~ opens a region
        else if (region_ == c) region_ = 0;  // and only the same closes it
    }
    tagState_ = c == 0x1B ? 1 : tagState_ == 1 && c == '/' ? 2 : 0;
}

void PlainReader::Write(uint32_t c, uint32_t inLength) {
    if (settings_.keepTags) TrackRegion(c);
    if (region_ != 0 && c < 0x20 && c != 0x1A) {
        // Inside the module's /+ and /~ regions every byte is the module's own: passed as it is
        // (Ctrl-Z excepted, which the module would cut from the end of a piece).
        char byte = static_cast<char>(c);
        output_.Run(&byte, 1, place_, inLength);
    } else if (c == 0x1B) {
        if (settings_.keepTags) {
            output_.Run("\x1b", 1, place_, inLength);
        } else {
            ++output_.Counts().escapes;
            output_.Run(" ", 1, place_, inLength);
        }
    } else {
        output_.Character(c, place_, inLength);
    }
    Advance(inLength);
}

size_t PlainReader::Process(const uint8_t *bytes, size_t n, bool final) {
    // These flags can be taken once: the loop changes encoding_ only from AUTO to UTF-8 or
    // Windows-1252, never to or from UTF-16.
    const bool utf16 = encoding_ == TPPIN_ENCODING_UTF16LE || encoding_ == TPPIN_ENCODING_UTF16BE;
    const bool big = encoding_ == TPPIN_ENCODING_UTF16BE;
    const uint32_t unit = utf16 ? 2 : 1;
    size_t i = 0;
    while (i < n) {
        if (!utf16) {
            // Runs of bytes written as they are, many at a time.
            size_t j = i;
            if (encoding_ == TPPIN_ENCODING_WINDOWS_1252) {
                while (j < n && kBytes.windows[bytes[j]]) ++j;
            } else {
                j += AsciiPrefix(bytes + i, n - i);
            }
            if (j > i) {
                // An ESC is in neither table, so it is never part of a run; a run needs tracking
                // only while an earlier ESC has left tagState_ set.
                uint32_t run = static_cast<uint32_t>(j - i);
                output_.Run(reinterpret_cast<const char *>(bytes + i), run, place_, 1);
                place_.offset += run;
                place_.column += run;
                // The bytes after an ESC may open or close a region of the module's.
                for (size_t k = i; tagState_ != 0 && k < j; ++k) TrackRegion(bytes[k]);
                i = j;
                continue;
            }
        }
        // One character: its code and length.
        uint32_t c = 0;
        uint32_t length = unit;
        if (utf16) {
            if (n - i < 2) {
                if (!final) return i;
                if (!Invalid(1)) return i;
                ++i;
                continue;
            }
            c = big ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
            if (c >= 0xD800 && c <= 0xDBFF) {
                if (n - i < 4 && !final) return i;
                // low stays 0 when the text ends after the high half, and so fails the range test.
                // Only two bytes are given up, so the unit after them is read on its own.
                uint32_t low = 0;
                if (n - i >= 4) low = big ? (bytes[i + 2] << 8 | bytes[i + 3]) : (bytes[i + 3] << 8 | bytes[i + 2]);
                if (low < 0xDC00 || low > 0xDFFF) {
                    if (!Invalid(2)) return i;
                    i += 2;
                    continue;
                }
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                length = 4;
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
                if (!Invalid(2)) return i;
                i += 2;
                continue;
            }
        } else if (bytes[i] < 0x80) {
            c = bytes[i];
        } else if (encoding_ == TPPIN_ENCODING_AUTO) {
            // The first byte above 0x7F decides, from what follows it.
            if (n - i < kDetectionWindow && !final) return i;
            // The window counts as complete only when it reaches the end of the text, so a
            // character cut by its edge is not taken as a sign of Windows-1252.
            size_t window = n - i < kDetectionWindow ? n - i : kDetectionWindow;
            encoding_ = DetectEncoding(bytes + i, window, final && n - i <= kDetectionWindow);
            // i has not moved: the same byte is now decoded in the chosen encoding, which holds
            // for the rest of the text.
            continue;
        } else if (encoding_ == TPPIN_ENCODING_WINDOWS_1252) {
            int32_t character = CharacterOfByte(bytes[i]);
            if (character < 0) {  // the five unassigned bytes
                if (!Invalid(1)) return i;
                ++i;
                continue;
            }
            c = static_cast<uint32_t>(character);
        } else {
            int decoded = DecodeUtf8(bytes + i, n - i, c);
            if (decoded == 0) {
                if (!final) return i;
                // A character cut off by the end of the text is invalid as one piece: E2 82 counts
                // as one replacement, not two.
                decoded = -static_cast<int>(n - i);
            }
            if (decoded < 0) {
                if (!Invalid(static_cast<uint32_t>(-decoded))) return i;
                i += static_cast<size_t>(-decoded);
                continue;
            }
            length = static_cast<uint32_t>(decoded);
        }

        // Line ends don't pass through Write, so they are tracked here and cancel a begun ESC
        // sequence. A CR held back for the next piece is tracked twice, but the first time has
        // already set tagState_ to 0.
        if ((c == '\n' || c == '\r') && settings_.keepTags) TrackRegion(c);
        if (c == '\n') {
            output_.Run("\n", 1, place_, length);
            place_.offset += length;
            NewLine();
        } else if (c == '\r') {
            // CR LF stays; a lone CR ends its line as LF does.
            if (n - i < length + unit && !final) return i;
            // A CR that ends the text has no partner and counts as a lone one; the length test
            // also keeps the reads of the next unit inside bytes.
            bool pair = n - i >= length + unit &&
                        (utf16 ? (big ? bytes[i + 2] == 0 && bytes[i + 3] == '\n' : bytes[i + 2] == '\n' && bytes[i + 3] == 0)
                               : bytes[i + 1] == '\n');
            // The CR of a pair starts no new line, because the LF read on the next turn does. A
            // lone CR inside a region stays a CR and starts none either.
            if (pair || region_ != 0) {
                output_.Run("\r", 1, place_, length);
                Advance(length);
            } else {
                output_.Run("\n", 1, place_, length);
                place_.offset += length;
                NewLine();
            }
        } else {
            Write(c, length);
        }
        i += length;
    }
    return i;
}

}  // namespace tppin
