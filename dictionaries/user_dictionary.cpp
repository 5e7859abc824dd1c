// The lookup in the host's user dictionary: the token, its simplified forms, and the replacement.
#include "dictionaries/user_dictionary.h"

#include <cstring>

#include "core/fast_paths.h"

namespace {

// The most answer bytes the host's 16-bit count can report; the host may write that many.
constexpr uint32_t kMaxAnswerBytes = 0xFFFF;
// The answer buffer is never made smaller than this much room for punctuation put back, so that
// every word token (at most 256 bytes) fits the first buffer.
constexpr uint32_t kMinPunctuationRoom = 256;

// The working copy's room past the token's NUL: the lower-casing reads and writes whole words
// of eight bytes.
constexpr uint32_t kCopySlack = 8;

// The host's second "not found" answer, beside TPP_DICT_NOT_FOUND; every other value stops.
constexpr int32_t kDictNotFoundToo = -2;

enum class Outcome { NotFound, Found, Stop };

bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Where a simplified form may begin.
bool BeginsForm(char c) { return IsLetterOrDigit(c) || c == '.' || c == '+'; }
// What a simplified form keeps at its end before the full stop rule.
bool EndsForm(char c) { return IsLetterOrDigit(c) || c == '+'; }

// length bytes, sizeof(Word) <= length <= 2 * sizeof(Word), as two words that may overlap, each
// within the bytes.
template <typename Word>
void CopyAsTwoWords(char *copy, const char *token, uint32_t length) {
    Word head, tail;
    std::memcpy(&head, token, sizeof head);
    std::memcpy(&tail, token + length - sizeof tail, sizeof tail);
    std::memcpy(copy, &head, sizeof head);
    std::memcpy(copy + length - sizeof tail, &tail, sizeof tail);
}

// The token into the copy without a call for the short ones, as word tokens are.
void CopyToken(char *copy, const char *token, uint32_t length) {
    if (!kFastPaths || length > 16)
        std::memcpy(copy, token, length);
    else if (length >= 8)
        CopyAsTwoWords<uint64_t>(copy, token, length);
    else if (length >= 4)
        CopyAsTwoWords<uint32_t>(copy, token, length);
    else if (length >= 2)
        CopyAsTwoWords<uint16_t>(copy, token, length);
    else if (length == 1)
        copy[0] = token[0];
    copy[length] = '\0';
}

// The letters "A" to "Z" of bytes[0, length) lower-cased, eight bytes at a time; the bytes up
// to the next multiple of eight are read and written back too (each lane on its own: a byte of
// 0x80 or more, and every byte outside "A" to "Z", stays as it is).
void LowerCaseWords(char *bytes, uint32_t length) {
    constexpr uint64_t kHigh = 0x8080808080808080u, kLow = 0x7F7F7F7F7F7F7F7Fu;
    for (uint32_t at = 0; at < length; at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        const uint64_t low = word & kLow;
        // The high bit of each lane: at least "A", above "Z", and a byte below 0x80.
        const uint64_t fromA = low + 0x3F3F3F3F3F3F3F3Fu, pastZ = low + 0x2525252525252525u;
        const uint64_t upper = fromA & ~pastZ & ~word & kHigh;
        word |= upper >> 2;  // 0x20 in each such lane
        std::memcpy(bytes + at, &word, 8);
    }
}

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;  // the first byte is the lowest lane

// Where the first NUL of the length bytes is, else length. The fast path looks at eight bytes at
// a time; it reads up to seven bytes past the answer, which the answer buffer holds (zeroed when
// it is made, so that they are never undefined) and which count as no NUL.
uint32_t TextEnd(const char *text, uint32_t length) {
    if (kFastPaths && kLittleEndian && length <= 64) {
        constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
        for (uint32_t i = 0; i < length; i += 8) {
            uint64_t word;
            std::memcpy(&word, text + i, 8);
            if (length - i < 8) word |= ~uint64_t{0} << (8 * (length - i));  // the lanes past the answer
            // The lowest lane with its high bit set here is the first NUL (lanes above it may be
            // set without being one).
            const uint64_t nul = (word - kOnes) & ~word & kHigh;
            if (nul) return i + static_cast<uint32_t>(__builtin_ctzll(nul)) / 8;
        }
        return length;
    }
    const void *nul = std::memchr(text, '\0', length);
    return nul ? static_cast<uint32_t>(static_cast<const char *>(nul) - text) : length;
}

// One lookup: the working copy of the token and the current form copy[begin, end).
struct FormSearch {
    const UserDictionaryContext &context;
    char *copy;
    uint32_t length;  // of the token
    uint32_t begin;
    uint32_t end;  // one past the form's last byte
    char *answer;
    uint16_t answerLength;

    // Asks the host for the current form, ended in place by a NUL that is taken back afterwards.
    Outcome Ask() {
        char saved = copy[end];
        copy[end] = '\0';
        uint16_t reported = 0;
        int32_t result = context.hook.lookup(context.hook.userData, copy + begin, answer, &reported);
        copy[end] = saved;
        if (result == TPP_DICT_FOUND) {
            answerLength = reported;
            return Outcome::Found;
        }
        if (result == TPP_DICT_NOT_FOUND || result == kDictNotFoundToo) return Outcome::NotFound;
        return Outcome::Stop;
    }

    // The five forms in order, until a hit or a stop; a stop counts as not found in the last.
    Outcome Run() {
        Outcome outcome = Ask();  // the whole token
        if (outcome != Outcome::NotFound) return outcome;

        // Without surrounding punctuation, keeping one full stop.
        while (begin < length && !BeginsForm(copy[begin])) ++begin;
        if (begin < length) {
            while (end > begin && !EndsForm(copy[end - 1])) --end;
            if (copy[end] == '.') ++end;
            if (begin > 0 || end < length) {
                outcome = Ask();
                if (outcome != Outcome::NotFound) return outcome;
            }
        }

        // Without that final full stop.
        while (end > begin && copy[end - 1] == '.') {
            --end;
            outcome = Ask();
            if (outcome != Outcome::NotFound) return outcome;
        }

        // Lower-cased, with all the full stops that follow (copy[length] is the NUL that bounds this).
        // No byte of the copy outside the form is a letter (the forms are cut at letters), so the
        // fast path lower-cases the whole copy.
        while (copy[end] == '.') ++end;
        if (kFastPaths) {
            LowerCaseWords(copy, length);
        } else {
            for (uint32_t i = begin; i < end; ++i)
                if (copy[i] >= 'A' && copy[i] <= 'Z') copy[i] = static_cast<char>(copy[i] - 'A' + 'a');
        }
        outcome = Ask();
        if (outcome != Outcome::NotFound) return outcome;

        // Lower-cased, dropping the trailing full stops one by one; only a hit ends this.
        while (end > begin && copy[end - 1] == '.') {
            --end;
            if (Ask() == Outcome::Found) return Outcome::Found;
        }
        return Outcome::NotFound;
    }
};

// Makes the buffer hold the longest answer with room bytes put back around it and the NUL, and,
// in the fast path, a copy of a token of room bytes behind it; on failure the old buffer stays as
// it was. False also for a room too large to count.
bool ReserveAnswer(AnswerBuffer &answer, const ResourceTable &resources, uint32_t room) {
    const uint64_t capacity = uint64_t{kMaxAnswerBytes} + room + 1;
    if (answer.data && answer.capacity >= capacity) return true;  // the copy's room grows with the answer's
    const uint64_t block = capacity + (kFastPaths ? uint64_t{room} + 1 + kCopySlack : 0);
    if (block > UINT32_MAX) return false;
    auto *grown = static_cast<char *>(Allocate(resources, static_cast<uint32_t>(block)));
    if (!grown) return false;
    if (answer.data) Release(resources, answer.data);
    answer.data = grown;
    answer.capacity = static_cast<uint32_t>(capacity);
    answer.copy = kFastPaths ? grown + answer.capacity : nullptr;
    // TextEnd reads past an answer and LowerCaseWords past a token: never undefined bytes.
    if (kFastPaths) std::memset(grown, 0, static_cast<uint32_t>(block));
    return true;
}

// Appends the pair of spell-mode markers that bracket a replacement, both or neither, so that
// spelling is never switched on without being switched off again.
void AppendSpellModePair(const UserDictionaryContext &context, const FormSearch &search, uint32_t value,
                         uint32_t replacementLength) {
    if (!context.currentMarkers) return;
    const ResourceTable &resources = *context.resources;
    Marker *on = NewMarker(resources);
    Marker *off = on ? NewMarker(resources) : nullptr;
    if (!off) {
        if (on) Release(resources, on);
        return;
    }
    int32_t begin = static_cast<int32_t>(search.begin);
    on->kind = MK_SPELLMODE;
    on->srcStart = context.srcPos + begin;
    on->outStart = context.outPos + begin;
    on->value = value;
    off->kind = MK_SPELLMODE;
    off->srcStart = context.srcPos + static_cast<int32_t>(search.end);
    off->outStart = context.outPos + begin + static_cast<int32_t>(replacementLength);
    off->value = 0;
    LinkMarker(*context.currentMarkers, on);
    LinkMarker(*context.currentMarkers, off);
}

// Turns the host's answer into the replacement for the whole token, in place in the answer buffer:
// a spell-mode prefix becomes markers, and the punctuation cut off is put back around it.
uint32_t BuildReplacement(const UserDictionaryContext &context, const FormSearch &search, const char *token) {
    char *text = search.answer;
    uint32_t length = search.answerLength;
    text[length] = '\0';

    // 0x10 x ... y y marks a spelled replacement, 0x11 x s ... y y y one of the two regions. An answer
    // too short to hold its prefix and suffix is plain text.
    uint32_t prefix = 0, affixes = 0, value = 0;
    auto lead = static_cast<unsigned char>(text[0]);
    if (lead == 0x10 && length >= 4) {
        prefix = 2, affixes = 4, value = 1;
    } else if (lead == 0x11 && length >= 6) {
        prefix = 3, affixes = 6, value = text[2] == '+' ? 2 : 3;
    }
    if (prefix) {
        length -= affixes;
        std::memmove(text, text + prefix, length);
    }
    // The replacement is text and ends at a NUL of the answer, as the scanner emits it; the
    // spell-mode pair then brackets exactly what reaches the chunk.
    length = TextEnd(text, length);
    text[length] = '\0';
    if (prefix) AppendSpellModePair(context, search, value, length);

    // The leading bytes come from the copy: lower-casing never touched them.
    if (search.begin > 0) {
        std::memmove(text + search.begin, text, length);
        std::memcpy(text, search.copy, search.begin);
        length += search.begin;
    }
    // The trailing bytes come from the token as it was passed in, in its own case.
    uint32_t trailing = search.length - search.end;
    if (!kFastPaths || trailing) std::memcpy(text + length, token + search.end, trailing);
    length += trailing;
    text[length] = '\0';
    return length;
}

}  // namespace

bool LookupUserDictionary(const UserDictionaryContext &context, const char *token, uint32_t tokenLength,
                          AnswerBuffer &answer, uint32_t &answerLength) {
    if (!context.hook.lookup || !context.resources) return false;
    const ResourceTable &resources = *context.resources;

    // Room for the longest answer, every byte of the token put back around it, and the NUL.
    uint32_t room = tokenLength > kMinPunctuationRoom ? tokenLength : kMinPunctuationRoom;
    if (!ReserveAnswer(answer, resources, room)) return false;

    // The working copy: behind the answer, or a block of its own for this lookup.
    char *copy = kFastPaths ? answer.copy : static_cast<char *>(Allocate(resources, tokenLength + 1));
    if (!copy) return false;
    CopyToken(copy, token, tokenLength);

    FormSearch search{context, copy, tokenLength, 0, tokenLength, answer.data, 0};
    bool hit = search.Run() == Outcome::Found;
    if (hit) answerLength = BuildReplacement(context, search, token);
    if (!kFastPaths) Release(resources, copy);
    return hit;
}

void ReleaseAnswerBuffer(AnswerBuffer &answer, const ResourceTable &resources) {
    if (answer.data) Release(resources, answer.data);
    answer = AnswerBuffer{};
}
