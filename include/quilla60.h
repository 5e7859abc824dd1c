/* quilla60.h: the host interface of the QUILLA60 text preprocessor module. */
#ifndef QUILLA60_H
#define QUILLA60_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calling conventions: TPP_CALL marks the exports (the standard Windows convention, stdcall),
   TPP_CDECL the host's callbacks (the C convention). Both are empty outside Windows. */
#if defined(_WIN32)
#define TPP_CALL __stdcall
#define TPP_CDECL __cdecl
#else
#define TPP_CALL
#define TPP_CDECL
#endif

/* Status codes of the six std exports. */
enum {
    TPP_OK = 0,          /* success; stdOpen answers the new handle instead */
    TPP_E_OPEN = -1,     /* no instance could be opened */
    TPP_E_NO_INPUT = -2, /* the reader has nothing now: call again later */
    TPP_E_INVALID = -3,  /* request not valid now, malformed, or failure inside the pipeline */
    TPP_E_HANDLE = -4,   /* handle not 1..64 or not open */
    TPP_E_END = -5,      /* end of the text: no further message */
    TPP_E_TABLE = -6,    /* no complete callback table installed */
    TPP_E_BUSY = -7,     /* a text is in progress: the table cannot change now */
    TPP_E_BUFFER = -8    /* a message buffer is too small or could not be allocated */
};

/* Status words of the reader callback (any other answer: the bytes in *count were read).
   TPP_READ_NO_INPUT: nothing now, the text goes on later (stdGetMessage then answers
   TPP_E_NO_INPUT); TPP_READ_END: the end of the text. */
enum { TPP_READ_NO_INPUT = -2, TPP_READ_END = -5 };

/* Indexes of the callback table: callbacks[i] is the host's callback for role i, and userData[i]
   is passed unchanged as the first argument of every call of it. Both arrays always hold
   TPP_TABLE_SIZE entries. */
enum {
    TPP_READ_TEXT = 0,       /* TppReadTextFn: the raw Windows-1252 text; optional */
    TPP_ALLOCATE = 1,        /* TppAllocateFn: every block the module needs; required */
    TPP_REALLOCATE = 2,      /* TppReallocateFn: growing text buffers; required */
    TPP_FREE = 3,            /* TppFreeFn: every block the module releases; required */
    TPP_NEW_EVENT = 4,       /* TppNewEventFn: the output event records; required */
    TPP_EVENT_COMPANION = 5, /* a callback of the host's own that the module never calls: it
                                is kept, with its user data, beside each message's event list
                                for the host; required all the same (null: TPP_E_TABLE) */
    TPP_USER_DICTIONARY = 6, /* TppUserDictionaryFn: the host's user dictionary; optional */
    TPP_MIN_TABLE_COUNT = 7, /* the smallest count the exports accept: roles 0 to 6 */
    TPP_TABLE_SIZE = 15      /* entries of each array; 7 to 14 are never called, only copied */
};

/* Flags of the allocate callback: what the block is for. TPP_ALLOC_MESSAGE_BUFFER: a message
   buffer of TPP_MESSAGE_BUFFER_SIZE bytes for the host's MessageBuffers record, which the host
   frees once it has the message (the module frees it when the message turns out empty);
   TPP_ALLOC_WORKING: the module's working memory, which it frees itself through TPP_FREE. */
enum { TPP_ALLOC_MESSAGE_BUFFER = 1, TPP_ALLOC_WORKING = 2 };

/* Every message buffer is exactly this large. */
enum { TPP_MESSAGE_BUFFER_SIZE = 1280 };

/* Event kinds (OutputEvent.kind) and what the value holds. Each kind but the header is also its
   bit of the event mask: an event is made only when the mask has its bit set. */
enum {
    TPP_EVENT_HEADER = 1,   /* one per message, always first, whatever the mask: the header
                               word (byte 0 a TPP_MESSAGE_* type, byte 1 its detail, byte 2
                               the speaker's gender, 1 male or 2 female, byte 3 the speaker) */
    TPP_EVENT_WORD = 2,     /* a word starts: 0x30 */
    TPP_EVENT_BOOKMARK = 8, /* a bookmark: its number */
    TPP_EVENT_PROSODY = 16, /* a prosody change: low 16 bits the setting (1 volume, 2 pitch,
                               4 rate, 8 the S setting, 0x10 character), high 16 bits its value */
    TPP_EVENT_PAUSE = 32,   /* a pause: its length */
    TPP_EVENT_WAIT = 128    /* a wait: 0x30 plus its value (the digit character) */
};

/* Message types in byte 0 of a header event's value. */
enum {
    TPP_MESSAGE_ORDINARY = 0x01,     /* text to speak */
    TPP_MESSAGE_MODE = 0x02,         /* a mode switch, its name in the message text */
    TPP_MESSAGE_BEEP = 0x10,         /* a beep: byte 1 is its digit character */
    TPP_MESSAGE_TONE = 0x20,         /* a tone: byte 1 is its hexadecimal digit character */
    TPP_MESSAGE_ARTICULATION = 0x40, /* an articulation switch */
    TPP_MESSAGE_RESET = 0x80         /* a reset of the voice settings */
};

/* One output event; records come from the host's newEvent and must be zero-filled. */
typedef struct OutputEvent {
    int32_t kind;             /* a TPP_EVENT_* kind */
    int32_t srcStart;         /* where what the event marks starts in the raw input */
    int32_t srcLen;           /* its length in the raw input */
    int32_t outStart;         /* where it starts in the message text (the output) */
    int32_t outLen;           /* its length in the message text */
    int32_t value;            /* what the kind carries (above) */
    struct OutputEvent *next; /* the message's next event; null for the last */
} OutputEvent;

/* A slot of the host's buffer record: data null asks the module to allocate. */
typedef struct MessageSlot {
    int32_t size; /* in: the offered buffer's capacity; out: the message's length */
    void *data;   /* the buffer, or null for one that the module allocates */
} MessageSlot;

/* The host's buffer record. count may exceed 2; only the first two slots are used.
   Slot 0 receives the message text, slot 1 the number of events at each position. */
typedef struct MessageBuffers {
    uint16_t allocated; /* buffers of this record that the module allocated: +1 for each it
                           allocates, -1 for each it releases; never read otherwise */
    int16_t count;      /* slots in the record; at least 2 */
    MessageSlot slots[2];
} MessageBuffers;

/* Callback types; the table holds them as TppCallback and the host casts. */
typedef void(TPP_CDECL *TppCallback)(void);
/* Fills buffer with up to *count bytes of the text and sets *count to the bytes given, or
   answers a TPP_READ_* status. */
typedef int32_t(TPP_CDECL *TppReadTextFn)(void *userData, char *buffer, int32_t *count);
/* A new block of size bytes for the TPP_ALLOC_* use in flags, or null. */
typedef void *(TPP_CDECL *TppAllocateFn)(void *userData, uint32_t size, int32_t flags);
/* block resized to size bytes (possibly moved), or null with block left as it was. */
typedef void *(TPP_CDECL *TppReallocateFn)(void *userData, void *block, uint32_t size);
/* Releases a block of the allocate or reallocate callback. */
typedef void(TPP_CDECL *TppFreeFn)(void *userData, void *block);
/* A new zero-filled event record, which the host owns once the message is delivered; or null. */
typedef OutputEvent *(TPP_CDECL *TppNewEventFn)(void *userData);
/* Looks word up: writes the answer and its length and answers a TPP_DICT_* value. */
typedef int32_t(TPP_CDECL *TppUserDictionaryFn)(void *userData, const char *word, char *answer, uint16_t *answerLength);

/* Answers of the user-dictionary callback, which is asked for a word in a few forms in turn (as
   it stands, without the punctuation around it, in lower case). TPP_DICT_FOUND: the answer
   replaces the word; TPP_DICT_NOT_FOUND: the next form is asked; TPP_DICT_STOP (and any other
   value): the word stays as it is and no further form is asked. */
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
/* The module's version banner. */
const char *TPP_CALL stdVers(void);
/* Opens an instance with the host's callback table (count roles filled in, at least
   TPP_MIN_TABLE_COUNT); answers its handle, or TPP_E_OPEN. *bufferCount receives the number
   of message buffers that every message fills (2), also when the open fails; reserved1 and
   reserved2 are ignored. */
int32_t TPP_CALL stdOpen(int32_t *bufferCount, TppCallback *callbacks, void **userData, int32_t count, void *reserved1,
                         void *reserved2);
/* Closes an instance and releases everything it holds. */
int32_t TPP_CALL stdClose(int32_t handle);
/* Replaces an instance's callback table between texts. */
int32_t TPP_CALL stdSetResources(int32_t handle, TppCallback *callbacks, void **userData, int32_t count);
/* The next message: its text in buffers' slot 0, the events at each position in slot 1, its
   event list in *events; TPP_E_END after the last message of the text. */
int32_t TPP_CALL stdGetMessage(int32_t handle, MessageBuffers *buffers, OutputEvent **events);
/* Runs a command (argv[0] its name, argc words in all): settings such as the read mode or the
   event mask; an answer goes to outBuffer, at most outLength bytes. */
int32_t TPP_CALL stdCommand(int32_t handle, int32_t argc, const char **argv, int32_t outLength, char *outBuffer);

/* Self-registration: 0 (S_OK), or 0x80040201 (SELFREG_E_CLASS) when registration failed. */
int32_t TPP_CALL DllRegisterServer(void);
int32_t TPP_CALL DllUnregisterServer(void);

#ifdef __cplusplus
}
#endif

#endif /* QUILLA60_H */
