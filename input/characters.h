// How one character of the input is written in Windows-1252 for the module.
#pragma once

#include <cstdint>
#include <string_view>

namespace tppin {

// What became of a character.
enum class Written : uint8_t {
    kSame,           // its own Windows-1252 byte
    kTransliterated, // the table's bytes (possibly none, for a mark)
    kUnmappable,     // a space: no transliteration
    kControl,        // a space: a control character
};

// The Windows-1252 byte of c (0x20..0x7E, 0x80..0xFF minus the five unassigned bytes), or -1.
int WindowsByte(uint32_t c);

// The Unicode character of a Windows-1252 byte, or -1 for the five bytes without one.
int32_t CharacterOfByte(uint8_t b);

// The bytes for a character that is neither a line end nor ESC: its byte, its transliteration,
// or a space. `one` is storage for a single byte.
Written WriteCharacter(uint32_t c, char &one, std::string_view &bytes);

}  // namespace tppin
