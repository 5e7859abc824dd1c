// Spelled-character expansion: SPELL=ON regions become the names of their characters.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/resources.h"

// Rewrites the SPELL=ON regions of a chunk's text (length bytes and a NUL, from the table) into
// a new, longer text and moves the markers; text and length then name the new text and the old
// one is released. When nothing is spelled, or the new text cannot be had, both stay as they are.
void ExpandSpelledText(char *&text, uint32_t &length, MarkerList &markers, const ResourceTable &table);
