// The host kit's character sets and UTF-8 writer: a few bytes of each code page, and characters
// on both sides of each UTF-8 length.
#include "tools/host-kit/characters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using host_kit::AppendUtf8;
using host_kit::Cp437Character;
using host_kit::Windows1252Character;

const uint32_t kUnassigned = 0xFFFFFFFF;  // not any character, so it shows where it was given back

TEST(HostKitCharacters, Windows1252BytesAndTheOnesWithoutACharacter) {
    struct Row {
        unsigned char byte;
        uint32_t character;
    };
    const Row rows[] = {
        {0x41, 0x41},           // ASCII as it is
        {0x80, 0x20AC},         // the euro sign, first of the table
        {0x81, kUnassigned},    // no character: the caller's stand-in
        {0x9D, kUnassigned},    // the last byte without one
        {0x9F, 0x0178},         // Y with diaeresis, last of the table
        {0xA0, 0xA0},           // Latin-1 from here on
        {0xE9, 0xE9},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(Windows1252Character(row.byte, kUnassigned), row.character) << "byte 0x" << std::hex << int{row.byte};
    }
    EXPECT_EQ(Windows1252Character(0x8D, 0xFFFD), 0xFFFDu);  // the stand-in is the caller's
}

TEST(HostKitCharacters, Cp437Bytes) {
    EXPECT_EQ(Cp437Character(0x41), 0x41u);
    EXPECT_EQ(Cp437Character(0x80), 0x00C7u);  // C with cedilla, first of the upper half
    EXPECT_EQ(Cp437Character(0x82), 0x00E9u);
    EXPECT_EQ(Cp437Character(0xFF), 0x00A0u);  // no-break space, last
}

TEST(HostKitCharacters, Utf8OfOneToFourBytes) {
    struct Row {
        uint32_t character;
        std::string utf8;
    };
    const Row rows[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Row &row : rows) {
        std::string out = "x";  // appended to, not replaced
        AppendUtf8(out, row.character);
        EXPECT_EQ(out, "x" + row.utf8) << "U+" << std::hex << row.character;
    }
}

}  // namespace
