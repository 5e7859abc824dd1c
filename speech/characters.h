// The character sets the back end meets: code page 437 message text, Windows-1252 source text.
#pragma once

#include <cstdint>
#include <string>

namespace speech {

uint32_t Cp437CodePoint(unsigned char byte);
uint32_t Windows1252CodePoint(unsigned char byte);  // U+FFFD for the five unassigned bytes
void AppendUtf8(std::string &out, uint32_t codePoint);

}  // namespace speech
