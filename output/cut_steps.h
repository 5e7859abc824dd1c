// The steps that every cut of a message off the pending chunk takes alike: a marker's position
// relative to the chunk's head, the message's header and moving the head behind the message.
#pragma once

#include <cstdint>

#include "core/marker.h"

constexpr bool IsCutWhite(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Positions wrap as 32-bit values, as the host's do.
inline int32_t Add32(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A marker's position relative to the head; markers never stand before it.
inline uint32_t PositionFromHead(const Marker *head, const Marker *marker) {
    int64_t distance = int64_t{marker->outStart} - head->outStart;
    return distance < 0 ? 0 : static_cast<uint32_t>(distance);
}

// The source bytes a message of length output bytes covers, last being its last marker (or the
// head) and rest the first marker left (or null): up to rest when it stands at the cut, else
// from last on (with last's own source bytes for a tag's kind, MK_SPELLMODE and above) by the
// output bytes after it.
inline int64_t SourceLengthOfCut(const Marker *head, const Marker *last, const Marker *rest, uint32_t length) {
    if (rest && PositionFromHead(head, rest) == length) return int64_t{rest->srcStart} - head->srcStart;
    int64_t srcPos = int64_t{last->srcStart} + (last->kind >= MK_SPELLMODE ? last->srcLen : 0);
    return srcPos + (int64_t{head->outStart} + length - last->outStart) - head->srcStart;
}

// Fills the message's header: the head's positions and value, over the message's bytes.
inline void FillHeader(Marker *header, const Marker *head, int64_t srcLen, uint32_t length) {
    header->kind = MK_CHUNK;
    header->srcStart = head->srcStart;
    header->srcLen = static_cast<int32_t>(srcLen);
    header->outStart = head->outStart;
    header->outLen = static_cast<int32_t>(length);
    header->value = head->value;
}

// Moves the head, which stays the chunk marker of the rest, behind the message.
inline void AdvanceHead(Marker *head, int64_t srcLen, uint32_t length) {
    head->srcStart = Add32(head->srcStart, srcLen);
    head->srcLen = Add32(head->srcLen, -srcLen);
    head->outStart = Add32(head->outStart, length);
    head->outLen = Add32(head->outLen, -int64_t{length});
}
