// The failures of tppcat: one line for standard error and the exit status that goes with it.
#pragma once

#include <stdexcept>
#include <string>

enum ExitStatus {
    kExitOk = 0,
    kExitUsage = 2,    // an option or its value is wrong
    kExitInput = 3,    // an input file, the user dictionary or the character conversion
    kExitLibrary = 4,  // the library cannot be loaded, lacks an export, or refuses to open or a command
    kExitModule = 5    // the module did something that it should never do
};

struct ToolError : std::runtime_error {
    ToolError(ExitStatus exitStatus, const std::string &message)
        : std::runtime_error(message), status(exitStatus) {}
    ExitStatus status;
};
