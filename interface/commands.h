// stdCommand: the textual commands that set and query the read settings, and reset.
#pragma once

#include <cstdint>

#include "interface/instance.h"

int32_t RunCommand(TppInstance &instance, int32_t argc, const char **argv, int32_t outLength,
                   char *outBuffer);
