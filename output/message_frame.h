// MessageFrame: the encoding stage's view of the host's two message buffers.
#pragma once

#include <cstdint>

struct MessageFrame {
    uint8_t *buffers[2];  // [0] the message text, [1] the event count of each position
    uint16_t count;       // 2
    uint16_t capacity;    // 1280
    uint16_t first;       // 1: the text starts at the first byte
    uint16_t last;        // length of the message text
};
