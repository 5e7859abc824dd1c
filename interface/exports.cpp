// The six std exports: check the handle and the state, call the work, return the status.
#include "platform/export.h"

#include "interface/commands.h"
#include "interface/instance.h"
#include "interface/retrieval.h"
#include "quilla60.h"

namespace {

const char kBanner[] = "QUILLA60 text preprocessor for British English, version 2.0.1.4\n"
                       "Copyright (c) Velmora. All rights reserved.\n"
                       "Use is subject to the terms of the licence that came with this module.\n\n";

}  // namespace

TPP_EXPORT const char *TPP_CALL stdVers(void) { return kBanner; }

// Every change of an instance's state stands here, in the export that makes it: each checks the
// state first, calls the work, then turns its result into the new state and the status. Only
// the opening sets a state elsewhere: an instance is opened Ready or not at all.

TPP_EXPORT int32_t TPP_CALL stdOpen(int32_t *bufferCount, TppCallback *callbacks, void **userData, int32_t count,
                                    void *, void *) {
    if (bufferCount) *bufferCount = 2;
    return OpenInstance(callbacks, userData, count);
}

TPP_EXPORT int32_t TPP_CALL stdClose(int32_t handle) { return CloseInstance(handle); }

TPP_EXPORT int32_t TPP_CALL stdSetResources(int32_t handle, TppCallback *callbacks, void **userData, int32_t count) {
    TppInstance *instance = LookUp(handle);
    if (!instance) return TPP_E_HANDLE;
    switch (instance->state) {
        case Failed:
            return TPP_E_INVALID;
        case Reading:
        case Ended:
            return TPP_E_BUSY;
        case NoResources:
        case Ready:
            break;
    }
    switch (SetResources(*instance, callbacks, userData, count)) {
        case kTableInstalled:
            instance->state = Ready;
            return TPP_OK;
        case kTableRefused:
            instance->state = NoResources;
            return TPP_E_TABLE;
        case kTableIncomplete:
            instance->state = Failed;
            return TPP_E_TABLE;
    }
    return TPP_E_INVALID;
}

TPP_EXPORT int32_t TPP_CALL stdGetMessage(int32_t handle, MessageBuffers *buffers, OutputEvent **events) {
    TppInstance *instance = LookUp(handle);
    if (!instance) return TPP_E_HANDLE;
    switch (instance->state) {
        case NoResources:
            return TPP_E_TABLE;
        case Failed:
            return TPP_E_INVALID;
        case Ended:  // the last events went out with the previous message
            AbandonText(*instance);
            instance->state = Ready;
            return TPP_E_END;
        case Ready:
            StartText(*instance);
            instance->state = Reading;
            break;
        case Reading:
            break;
    }
    switch (NextMessage(*instance, buffers, events)) {
        case kMessageDelivered:
            return TPP_OK;
        case kMessageLastEvents:
            instance->state = Ended;
            return TPP_OK;
        case kMessageWaiting:
            return TPP_E_NO_INPUT;
        case kMessageTextEnded:
            AbandonText(*instance);
            instance->state = Ready;
            return TPP_E_END;
        case kMessageFailed:  // the text is dropped; the next call reads on from the reader
            AbandonText(*instance);
            return TPP_E_INVALID;
        case kMessageBadArguments:
            return TPP_E_INVALID;
        case kMessageBadBuffer:
            return TPP_E_BUFFER;
    }
    return TPP_E_INVALID;
}

TPP_EXPORT int32_t TPP_CALL stdCommand(int32_t handle, int32_t argc, const char **argv, int32_t outLength,
                                       char *outBuffer) {
    TppInstance *instance = LookUp(handle);
    if (!instance) return TPP_E_HANDLE;
    switch (RunCommand(*instance->settings, argc, argv, outLength, outBuffer)) {
        case kCommandDone:
            return TPP_OK;
        case kCommandInvalid:
            return TPP_E_INVALID;
        case kCommandReset:
            break;
    }
    switch (instance->state) {
        case Ready:
            return TPP_OK;
        case Reading:
        case Ended:  // the state stays as it is
            ResetText(*instance);
            return TPP_OK;
        case NoResources:
        case Failed:
            return TPP_E_INVALID;
    }
    return TPP_E_INVALID;
}
