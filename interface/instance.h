// TppInstance, the process-wide InstanceTable and the instance lifecycle operations.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/read_settings.h"
#include "core/resources.h"
#include "scanner/input_stream.h"
#include "scanner/text_scanner.h"

// The current chunk's text still to be cut into messages: text from readPos on is unread;
// length is the string length.
struct PendingText {
    char *text;
    uint32_t length;
    uint32_t readPos;
};

enum InstanceState : int32_t { NoResources = 0, Ready = 2, Reading = 4, Ended = 6, Failed = 10 };

struct TppInstance {
    InstanceState state = NoResources;
    ResourceTable resources{{}, {}, &markerPool};
    MarkerPool markerPool{resources};  // destroyed after the scanner, which frees markers into it
    InputStream input;
    PendingText pending{};  // the current chunk's text still to be cut (pendingText, readPos)
    MarkerList markers{};   // markers of the current chunk not yet delivered
    TextScanner scanner;
    ReadSettings *settings = nullptr;
};

constexpr int kInstanceSlots = 64;

// The instance behind a handle, or null when the handle is not 1..64 or its slot is empty.
TppInstance *LookUp(int32_t handle);
// Opens an instance in the lowest empty slot; the handle, or -1.
int32_t OpenInstance(TppCallback *callbacks, void **userData, int32_t count);
int32_t CloseInstance(int32_t handle);

// Installs a table: -6 (count below 7, or a mandatory callback missing) or 0; sets the state.
int32_t SetResources(TppInstance &instance, TppCallback *callbacks, void **userData, int32_t count);
void StartText(TppInstance &instance);
void AbandonText(TppInstance &instance);
