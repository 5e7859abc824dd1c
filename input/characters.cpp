// Windows-1252 and the choice between a character's own byte, its transliteration and a space.
#include "input/characters.h"

#include "input/transliteration.h"

namespace tppin {

namespace {

// The characters of bytes 0x80 to 0x9F; 0 where the byte has none.
const uint16_t kHighBytes[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,
    0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0, 0x017E, 0x0178};

}  // namespace

int WindowsByte(uint32_t c) {
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    if (c < 0x152 || c > 0x2122) return -1;
    for (int i = 0; i < 32; ++i)
        if (kHighBytes[i] == c) return 0x80 + i;
    return -1;
}

int32_t CharacterOfByte(uint8_t b) {
    if (b < 0x80 || b >= 0xA0) return b;
    return kHighBytes[b - 0x80] ? kHighBytes[b - 0x80] : -1;
}

Written WriteCharacter(uint32_t c, char &one, std::string_view &bytes) {
    int b = WindowsByte(c);
    if (b >= 0) {
        one = static_cast<char>(b);
        bytes = std::string_view(&one, 1);
        return Written::kSame;
    }
    one = ' ';
    bytes = std::string_view(&one, 1);
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return Written::kControl;
    if (FindTransliteration(c, bytes)) return Written::kTransliterated;
    bytes = std::string_view(&one, 1);
    return Written::kUnmappable;
}

}  // namespace tppin
