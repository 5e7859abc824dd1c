// Message retrieval: NextMessage, the pipeline behind stdGetMessage.
#pragma once

#include "interface/instance.h"

// What one retrieval made; stdGetMessage turns it into the status and the state.
enum MessageResult : int {
    kMessageDelivered,     // a message is in the buffers
    kMessageLastEvents,    // the text's last events, without text of their own: the text ends
    kMessageWaiting,       // the reader has nothing now
    kMessageTextEnded,     // the text has ended; nothing was delivered
    kMessageFailed,        // a block could not be had: the text cannot go on
    kMessageBadArguments,  // buffers or events null, or fewer than two buffers
    kMessageBadBuffer,     // a buffer offered below the message size, or none to be had
};

// Scans, cuts and encodes the next message into the host's buffers (allocating those it did
// not offer) and makes its events; the instance is Reading.
MessageResult NextMessage(TppInstance &instance, MessageBuffers *buffers, OutputEvent **events);
