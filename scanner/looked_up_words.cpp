// TextScanner's run of prose words asked of the user dictionary: words that each have one space
// after them and a word byte after that space, taken as the plain-text loop takes them one by one.
#include <cstdint>

#include "scanner/plain_text.h"
#include "scanner/text_scanner.h"

// Each word goes as ScanPlainText's branch for a looked-up word has it (a word token of at most
// kLongestWord bytes, no chunk end before it), and its space as TakeSpaceBeforeWordOrTag takes
// it; the run stops, at a token start, before anything else, which the plain-text loop then
// takes. The byte at end is flex's end-of-buffer NUL, no word byte, so a word's end is found
// without a bound check. Null, with the action's result in result, when the chunk was ended
// before a word whose replacement did not fit.
char *TextScanner::LookUpWordsAndBlanks(char *start, char *const end, int &result) {
    if (PlainClassOf(static_cast<unsigned char>(*end)) == kWordByte || StartCondition() != kNormalState) return start;
    while (PlainClassOf(static_cast<unsigned char>(*start)) == kWordByte) {
        char *next = start + 1;
        while (PlainClassOf(static_cast<unsigned char>(*next)) == kWordByte) ++next;
        if (end - next < 2 || *next != ' ' || PlainClassOf(static_cast<unsigned char>(next[1])) != kWordByte) break;
        const auto length = static_cast<int32_t>(next - start);
        if (length > kLongestWord || chunk.MustEndBefore(static_cast<uint32_t>(length))) break;
        if (!EmitLookedUpWord(start, length)) {
            SetToken(start, length);
            result = EndChunkEarly();
            return nullptr;
        }
        chunk.srcPos += length;
        start = next;
        if (chunk.MustEndBefore(1)) break;  // the space goes the general way
        chunk.EmitBlank(1);
        ++start;
    }
    return start;
}
