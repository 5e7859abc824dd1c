// The pending text and its markers as one cut of a message sees them, and what every stage of the
// cut asks of a byte or a marker alike.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "output/cut_steps.h"
#include "output/marker_summary.h"
#include "quilla60.h"

// The host's buffer; no message is longer, so no walk looks further ahead than this.
constexpr uint32_t kLookAhead = TPP_MESSAGE_BUFFER_SIZE;

inline bool IsWhite(uint8_t c) { return IsCutWhite(c); }

// A marker of one of these kinds ends the message before its position.
constexpr uint32_t kBoundaryKinds = 1u << MK_MODE | 1u << MK_READMODE | 1u << MK_S | 1u << MK_SPK | 1u << MK_WAIT |
                                    1u << MK_RST | 1u << MK_CHR | 1u << MK_ART | 1u << MK_BEEP | 1u << MK_TONE;
inline bool IsBoundaryKind(int32_t kind) { return (KindBit(kind) & kBoundaryKinds) != 0; }

// The text and its markers as one call sees them; positions are relative to the head.
struct Pending {
    const char *text;
    uint32_t length;
    Marker *head;  // null only when the chunk lost its MK_CHUNK marker

    uint8_t At(uint32_t i) const { return i < length ? static_cast<uint8_t>(text[i]) : 0; }
    Marker *First() const { return head ? head->next : nullptr; }
    // A marker's position relative to the head; markers never stand before it.
    uint32_t Position(const Marker *marker) const { return PositionFromHead(head, marker); }
};
