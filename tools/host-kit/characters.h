// The host side's character sets: code page 437 (the module's message text) and Windows-1252
// (its source text) to Unicode, and UTF-8 written out.
#pragma once

#include <cstdint>
#include <string>

namespace host_kit {

// The character of a byte of code page 437.
uint32_t Cp437Character(unsigned char byte);

// The character of a byte of Windows-1252, or unassigned for the five bytes the code page leaves
// without one (0x81, 0x8D, 0x8F, 0x90, 0x9D): each caller says what stands for those.
uint32_t Windows1252Character(unsigned char byte, uint32_t unassigned);

// The UTF-8 form of a character: one to four bytes, written as they come (no check for
// surrogates or values above U+10FFFF).
void AppendUtf8(std::string &out, uint32_t character);

}  // namespace host_kit
