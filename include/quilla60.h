/* quilla60.h: the host interface of the QUILLA60 text preprocessor module. */
#ifndef QUILLA60_H
#define QUILLA60_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The exports use the standard Windows calling convention, the host's callbacks the C one. */
#if defined(_WIN32)
#define TPP_CALL __stdcall
#define TPP_CDECL __cdecl
#else
#define TPP_CALL
#define TPP_CDECL
#endif

/* Status codes of the six std exports. */
enum {
    TPP_OK = 0,
    TPP_E_OPEN = -1,     /* no instance could be opened */
    TPP_E_NO_INPUT = -2, /* the reader has nothing now: call again later */
    TPP_E_INVALID = -3,  /* request not valid now, malformed, or failure inside the pipeline */
    TPP_E_HANDLE = -4,   /* handle not 1..64 or not open */
    TPP_E_END = -5,      /* end of the text: no further message */
    TPP_E_TABLE = -6,    /* no complete callback table installed */
    TPP_E_BUSY = -7,     /* a text is in progress: the table cannot change now */
    TPP_E_BUFFER = -8    /* a message buffer is too small or could not be allocated */
};

/* Status words of the reader callback. */
enum { TPP_READ_NO_INPUT = -2, TPP_READ_END = -5 };

/* Indexes of the callback table; both arrays always hold TPP_TABLE_SIZE entries. */
enum {
    TPP_READ_TEXT = 0,
    TPP_ALLOCATE = 1,
    TPP_REALLOCATE = 2,
    TPP_FREE = 3,
    TPP_NEW_EVENT = 4,
    TPP_EVENT_COMPANION = 5,
    TPP_USER_DICTIONARY = 6,
    TPP_MIN_TABLE_COUNT = 7,
    TPP_TABLE_SIZE = 15
};

/* Flags of the allocate callback. */
enum { TPP_ALLOC_MESSAGE_BUFFER = 1, TPP_ALLOC_WORKING = 2 };

/* Every message buffer is exactly this large. */
enum { TPP_MESSAGE_BUFFER_SIZE = 1280 };

/* Event kinds. */
enum {
    TPP_EVENT_HEADER = 1,
    TPP_EVENT_WORD = 2,
    TPP_EVENT_BOOKMARK = 8,
    TPP_EVENT_PROSODY = 16,
    TPP_EVENT_PAUSE = 32,
    TPP_EVENT_WAIT = 128
};

/* Message types in byte 0 of a header event's value. */
enum {
    TPP_MESSAGE_ORDINARY = 0x01,
    TPP_MESSAGE_MODE = 0x02,
    TPP_MESSAGE_BEEP = 0x10,
    TPP_MESSAGE_TONE = 0x20,
    TPP_MESSAGE_ARTICULATION = 0x40,
    TPP_MESSAGE_RESET = 0x80
};

/* One output event; records come from the host's newEvent and must be zero-filled. */
typedef struct OutputEvent {
    int32_t kind;
    int32_t srcStart;
    int32_t srcLen;
    int32_t outStart;
    int32_t outLen;
    int32_t value;
    struct OutputEvent *next;
} OutputEvent;

/* A slot of the host's buffer record: data null asks the module to allocate. */
typedef struct MessageSlot {
    int32_t size;
    void *data;
} MessageSlot;

/* The host's buffer record. count may exceed 2; only the first two slots are used.
   Slot 0 receives the message text, slot 1 the number of events at each position. */
typedef struct MessageBuffers {
    uint16_t allocated;
    int16_t count;
    MessageSlot slots[2];
} MessageBuffers;

/* Callback types; the table holds them as TppCallback and the host casts. */
typedef void (TPP_CDECL *TppCallback)(void);
typedef int32_t (TPP_CDECL *TppReadTextFn)(void *userData, char *buffer, int32_t *count);
typedef void *(TPP_CDECL *TppAllocateFn)(void *userData, uint32_t size, int32_t flags);
typedef void *(TPP_CDECL *TppReallocateFn)(void *userData, void *block, uint32_t size);
typedef void (TPP_CDECL *TppFreeFn)(void *userData, void *block);
typedef OutputEvent *(TPP_CDECL *TppNewEventFn)(void *userData);
typedef int32_t (TPP_CDECL *TppUserDictionaryFn)(void *userData, const char *word, char *answer,
                                                 uint16_t *answerLength);

/* Answers of the user-dictionary callback. */
enum { TPP_DICT_FOUND = 1, TPP_DICT_NOT_FOUND = -1, TPP_DICT_STOP = 0 };

/* Threads. Each instance is used by one thread at a time; different instances may be used from
   different threads at the same time, with no lock in the host. stdOpen and stdClose may race
   with each other and with work on other instances: two opens never get the same handle, and
   with all 64 handles taken stdOpen answers -1. Calling one instance from two threads at once,
   or closing it while another thread uses it, is the host's fault. The callbacks run on the
   calling thread, inside the export that calls them; the module starts no threads. stdVers may
   be called from any thread; the registration exports are for one caller at a time (regsvr32).
   A host that calls from one thread sees no difference. */

/* The exports. Handles run from 1 to 64. */
const char *TPP_CALL stdVers(void);
int32_t TPP_CALL stdOpen(int32_t *bufferCount, TppCallback *callbacks, void **userData, int32_t count,
                         void *reserved1, void *reserved2);
int32_t TPP_CALL stdClose(int32_t handle);
int32_t TPP_CALL stdSetResources(int32_t handle, TppCallback *callbacks, void **userData, int32_t count);
int32_t TPP_CALL stdGetMessage(int32_t handle, MessageBuffers *buffers, OutputEvent **events);
int32_t TPP_CALL stdCommand(int32_t handle, int32_t argc, const char **argv, int32_t outLength,
                            char *outBuffer);

/* Self-registration: 0 (S_OK), or 0x80040201 (SELFREG_E_CLASS) when registration failed. */
int32_t TPP_CALL DllRegisterServer(void);
int32_t TPP_CALL DllUnregisterServer(void);

#ifdef __cplusplus
}
#endif

#endif /* QUILLA60_H */
