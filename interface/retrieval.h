// Message retrieval: NextMessage and BuildMessage, the pipeline behind stdGetMessage.
#pragma once

#include <cstdint>

#include "interface/instance.h"
#include "output/message_frame.h"

// Results of BuildMessage.
enum BuildResult : int {
    kBuiltMessage = 0,
    kBuiltLastEvents = 1,  // the last events of the text, without text of their own
    kBuildWaiting = 2,     // the scanner is waiting for input
    kBuildFailed = -1,
    kBuildTextEnded = -3
};

int32_t NextMessage(TppInstance &instance, MessageBuffers *buffers, OutputEvent **events);
int BuildMessage(TppInstance &instance, MessageFrame &frame, OutputEvent **events);
