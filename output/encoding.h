// Output text encoding: code page 437 mapping and the in-band control sequences.
#pragma once

#include "core/marker.h"
#include "output/message_frame.h"

// Both take the message's marker chain in position order; 0, or -1 when an insertion was refused.
int MapCharacters(MessageFrame &frame, Marker *markers);
int InsertControlCodes(MessageFrame &frame, Marker *markers);
