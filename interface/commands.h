// stdCommand: the textual commands that set and query the read settings, and reset.
#pragma once

#include <cstdint>

#include "core/read_settings.h"

enum CommandResult : int {
    kCommandDone,
    kCommandInvalid,  // unknown or malformed: nothing changed
    kCommandReset,    // a reset, whose work depends on the instance's state: the caller's
};

// Runs set, get and Ms on the settings; recognises reset.
CommandResult RunCommand(ReadSettings &settings, int32_t argc, const char **argv, int32_t outLength, char *outBuffer);
