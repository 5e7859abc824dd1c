// Spelled-character expansion: SPELL=ON regions become the names of their characters.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/resources.h"

// The pending text of the instance: text from readPos on is unread; length is the string length.
struct PendingText {
    char *text;
    uint32_t length;
    uint32_t readPos;
};

// Rewrites the SPELL=ON regions of pending into a new, longer text and moves the markers.
void ExpandSpelledText(PendingText &pending, MarkerList &markers, const ResourceTable &table);
