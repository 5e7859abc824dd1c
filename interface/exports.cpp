// The six std exports: check the handle and the state, call the work, return the status.
#include "platform/export.h"

#include "interface/commands.h"
#include "interface/instance.h"
#include "interface/retrieval.h"
#include "quilla60.h"

namespace {

const char kBanner[] =
    "QUILLA60 text preprocessor for British English, version 2.0.1.4\n"
    "Copyright (c) Velmora. All rights reserved.\n"
    "Use is subject to the terms of the licence that came with this module.\n\n";

}  // namespace

TPP_EXPORT const char *TPP_CALL stdVers(void) { return kBanner; }

TPP_EXPORT int32_t TPP_CALL stdOpen(int32_t *bufferCount, TppCallback *callbacks, void **userData,
                                    int32_t count, void *, void *) {
    if (bufferCount) *bufferCount = 2;
    return OpenInstance(callbacks, userData, count);
}

TPP_EXPORT int32_t TPP_CALL stdClose(int32_t handle) { return CloseInstance(handle); }

TPP_EXPORT int32_t TPP_CALL stdSetResources(int32_t handle, TppCallback *callbacks, void **userData,
                                            int32_t count) {
    TppInstance *instance = LookUp(handle);
    if (!instance) return TPP_E_HANDLE;
    switch (instance->state) {
        case Failed:
            return TPP_E_INVALID;
        case Reading:
        case Ended:
            return TPP_E_BUSY;
        default:
            return SetResources(*instance, callbacks, userData, count);
    }
}

TPP_EXPORT int32_t TPP_CALL stdGetMessage(int32_t handle, MessageBuffers *buffers, OutputEvent **events) {
    TppInstance *instance = LookUp(handle);
    if (!instance) return TPP_E_HANDLE;
    switch (instance->state) {
        case NoResources:
            return TPP_E_TABLE;
        case Failed:
            return TPP_E_INVALID;
        case Ended:
            AbandonText(*instance);
            instance->state = Ready;
            return TPP_E_END;
        case Ready:
            StartText(*instance);
            instance->state = Reading;
            return NextMessage(*instance, buffers, events);
        default:
            return NextMessage(*instance, buffers, events);
    }
}

TPP_EXPORT int32_t TPP_CALL stdCommand(int32_t handle, int32_t argc, const char **argv, int32_t outLength,
                                       char *outBuffer) {
    TppInstance *instance = LookUp(handle);
    if (!instance) return TPP_E_HANDLE;
    return RunCommand(*instance, argc, argv, outLength, outBuffer);
}
