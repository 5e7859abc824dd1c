// Output text encoding: code page 437 mapping and the in-band control sequences.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "output/marker_summary.h"
#include "output/message_frame.h"
#include "output/output_result.h"

// Both take the message's marker chain in position order and keep buffer 1 and the markers'
// outStart aligned with the text. kOutputFailed when an insertion was refused: the text is then
// still whole (last counts every byte), only the expansions or sequences that did not fit are
// missing.
OutputResult MapCharacters(MessageFrame &frame, Marker *markers);
OutputResult InsertControlCodes(MessageFrame &frame, Marker *markers);

// The same, given what the passes look for in the markers (the segmenter gathers it in a walk
// it makes anyway); the forms above gather it themselves.
OutputResult MapCharacters(MessageFrame &frame, Marker *markers, const MarkerSummary &summary);
OutputResult InsertControlCodes(MessageFrame &frame, Marker *markers, const MarkerSummary &summary);
// False when both passes, given this summary, leave the text, buffer 1 and every marker as
// they are (plain printable text, no spell-mode stretch, no in-band marker): buffer 1 then
// need not be counted for them.
bool PassesChangeMessage(const MessageFrame &frame, const MarkerSummary &summary);

// The bytes the character pass leaves as they are outside spell-mode stretches (printable ASCII),
// and the only ones whose encoding can be longer than one byte.
constexpr bool IsPrintableByte(uint8_t c) { return c >= 0x0E && c <= 0x7F; }
constexpr bool CanGrow(uint8_t c) { return c >= 0x80; }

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
// An upper bound of what the passes make of any cut of the text up to length, when at most
// inBandMarkers of the markers before length become sequences: below the capacity, FittingLength
// is length. Lets the segmenter skip FittingLength with a count from a walk it makes anyway.
uint64_t EncodingBound(const char *text, uint32_t length, uint32_t inBandMarkers);
// The same, given how many of the bytes CanGrow.
uint64_t EncodingBound(uint32_t length, uint32_t growingBytes, uint32_t inBandMarkers);
