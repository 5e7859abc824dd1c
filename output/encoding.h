// Output text encoding: code page 437 mapping and the in-band control sequences.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "output/message_frame.h"

// Both take the message's marker chain in position order and keep buffer 1 and the markers'
// outStart aligned with the text. 0, or -1 when an insertion was refused: the text is then
// still whole (last counts every byte), only the expansions or sequences that did not fit are
// missing.
int MapCharacters(MessageFrame &frame, Marker *markers);
int InsertControlCodes(MessageFrame &frame, Marker *markers);

// Measuring without writing, so that retrieval can cut a message whose encoding fits. text
// holds length bytes; markers is a chain in position order whose positions count from the
// first marker's outStart, as buffer 1 does.
//
// The text length that MapCharacters then InsertControlCodes make of this message, with the
// whole chain belonging to it (markers at or beyond the end stand at the end); for length 0,
// the length of the mode name or articulation text it would get.
uint32_t EncodedLength(const char *text, uint32_t length, const Marker *markers);
// The longest prefix (at most length bytes) such that a message cut there, or anywhere
// shorter, encodes to fewer than capacity bytes. A cut at L takes the markers before L, plus
// the marker that closes a spell-mode stretch open at L; markers at L or later are not counted.
// Retrieval cuts the message at no more than this and leaves the rest for the next message.
uint32_t FittingLength(const char *text, uint32_t length, const Marker *markers, uint32_t capacity);
