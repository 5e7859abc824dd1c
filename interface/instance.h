// TppInstance, the process-wide InstanceTable and the instance lifecycle operations.
#pragma once

#include <cstdint>

#include "core/chunk_summary.h"
#include "core/marker.h"
#include "core/read_settings.h"
#include "core/resources.h"
#include "output/segmenter.h"
#include "scanner/input_stream.h"
#include "scanner/scanner.h"

// The current chunk's text still to be cut into messages: text from readPos on is unread;
// length is the string length.
struct PendingText {
    char *text;
    uint32_t length;
    uint32_t readPos;
    uint32_t capacity;    // bytes of text's block when it came from the scan's buffer; else 0
    WhiteWalkMemo white;  // the segmenter's, between the messages of this chunk
    // What the scanner knew of the chunk; its word-marker claim holds until the first cut, which
    // restates the modes in front of the rest.
    ChunkSummary chunk;
};

// The instance's state; the exports change it (see exports.cpp), and an instance is opened
// Ready or not at all.
enum InstanceState : int32_t { NoResources = 0, Ready = 2, Reading = 4, Ended = 6, Failed = 10 };

struct TppInstance {
    InstanceState state = NoResources;
    ResourceTable resources{{}, {}, &markerPool};
    MarkerPool markerPool{resources};  // destroyed after the scanner, which frees markers into it
    InputStream input;
    PendingText pending{};  // the current chunk's text still to be cut (pendingText, readPos)
    MarkerList markers{};   // markers of the current chunk not yet delivered
    Scanner scanner;
    ReadSettings *settings = nullptr;
};

constexpr int kInstanceSlots = 64;

// The instance behind a handle, or null when the handle is not 1..64 or its slot is empty.
TppInstance *LookUp(int32_t handle);
// Opens an instance in the lowest empty slot; the handle, or -1.
int32_t OpenInstance(TppCallback *callbacks, void **userData, int32_t count);
int32_t CloseInstance(int32_t handle);

// What SetResources made of a table.
enum TableResult : int {
    kTableInstalled,   // installed, with every mandatory callback
    kTableRefused,     // count below 7 or an array missing: the instance's table is unchanged
    kTableIncomplete,  // installed, but a mandatory callback is missing
};

// Installs a table; the state is the caller's to change.
TableResult SetResources(TppInstance &instance, TppCallback *callbacks, void **userData, int32_t count);
// The text's start and end: the pending text and markers go, the scanner is reset (fully at the
// start) and bound to the table's reader again.
void StartText(TppInstance &instance);
void AbandonText(TppInstance &instance);
// Abandons the text being read and starts the scanner again in the modes carried at the last
// message boundary: what the reader gives next is read as if the text went on there.
void ResetText(TppInstance &instance);
