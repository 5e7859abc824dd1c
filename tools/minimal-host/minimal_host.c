/* The smallest complete host: reads a text from a file, prints each message and its events.
   Usage: minimal_host FILE */
#include <stdio.h>
#include <stdlib.h>

#include "quilla60.h"

/* Connects C library calls to the module's callback table, then asks for messages until the status
   is no longer TPP_OK. The FILE travels as the user data of the read role and comes back to
   ReadText as its first argument. Memory is handed out by the malloc family through the callbacks,
   which is what lets main release buffers and events with plain free. The file has to stay open as
   long as the handle, since reading happens through the callback. */
static int32_t TPP_CDECL ReadText(void *userData, char *buffer, int32_t *count) {
    /* On entry count holds the room in the buffer, on return the bytes delivered. A read error
       with no bytes ends the text just as the end of the file does. */
    size_t n = fread(buffer, 1, (size_t)*count, (FILE *)userData);
    if (n == 0) return TPP_READ_END;
    *count = (int32_t)n;
    return 0;
}
static void *TPP_CDECL Allocate(void *userData, uint32_t size, int32_t flags) {
    (void)userData, (void)flags;
    /* malloc(0) may return null, which would look like a lack of memory. */
    return malloc(size ? size : 1);
}
static void *TPP_CDECL Reallocate(void *userData, void *block, uint32_t size) {
    (void)userData;
    /* A size of zero could free the block and return null, so at least one byte is asked for. */
    return realloc(block, size ? size : 1);
}
static void TPP_CDECL Free(void *userData, void *block) {
    (void)userData;
    free(block);
}
/* Event records must come zero-filled. */
static OutputEvent *TPP_CDECL NewEvent(void *userData) {
    (void)userData;
    return (OutputEvent *)calloc(1, sizeof(OutputEvent));
}
static void TPP_CDECL EventCompanion(void) {}
static int32_t TPP_CDECL NoWords(void *userData, const char *word, char *answer, uint16_t *answerLength) {
    (void)userData, (void)word, (void)answer, (void)answerLength;
    /* The answer buffer and its length stay unwritten, as there is no answer to give. */
    return TPP_DICT_NOT_FOUND;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: minimal_host FILE\n");
        return 2;
    }
    FILE *text = fopen(argv[1], "rb");
    if (!text) {
        perror(argv[1]);
        return 1;
    }

    TppCallback callbacks[TPP_TABLE_SIZE] = {0};
    void *userData[TPP_TABLE_SIZE] = {0};
    callbacks[TPP_READ_TEXT] = (TppCallback)ReadText;
    callbacks[TPP_ALLOCATE] = (TppCallback)Allocate;
    callbacks[TPP_REALLOCATE] = (TppCallback)Reallocate;
    callbacks[TPP_FREE] = (TppCallback)Free;
    callbacks[TPP_NEW_EVENT] = (TppCallback)NewEvent;
    callbacks[TPP_EVENT_COMPANION] = EventCompanion;
    callbacks[TPP_USER_DICTIONARY] = (TppCallback)NoWords;
    /* The other callbacks ignore their user data, so their words can stay null. */
    userData[TPP_READ_TEXT] = text;

    int32_t bufferCount = 0;
    int32_t handle = stdOpen(&bufferCount, callbacks, userData, TPP_TABLE_SIZE, NULL, NULL);
    /* Usable handles start at 1; a lower value is printed as the error code. */
    if (handle < 1) {
        fprintf(stderr, "stdOpen failed: %d\n", (int)handle);
        return 1;
    }
    printf("%s\n", stdVers());

    int32_t status;
    int messages = 0;
    for (;;) {
        /* Set up afresh each round, because the last round's blocks have been freed and their
           pointers must not be passed in again. */
        MessageBuffers buffers = {0, 2, {{0, NULL}, {0, NULL}}}; /* null data: the module allocates */
        OutputEvent *events = NULL;
        status = stdGetMessage(handle, &buffers, &events);
        if (status == TPP_OK) {
            /* The precision limits the output to the reported size, so the text needs no
               terminator. */
            printf("message %d: \"%.*s\"\n", ++messages, (int)buffers.slots[0].size,
                   (const char *)buffers.slots[0].data);
            for (OutputEvent *e = events; e; e = e->next)
                printf("  event kind %d value 0x%x at output %d\n", (int)e->kind, (unsigned)e->value,
                       (int)e->outStart);
        }
        /* The host owns the buffers and the events it was handed. */
        free(buffers.slots[0].data);
        free(buffers.slots[1].data);
        while (events) {
            /* The link is read before its record is freed. */
            OutputEvent *next = events->next;
            free(events);
            events = next;
        }
        /* Tested only after the cleanup, so that whatever the last round left is freed as well. */
        if (status != TPP_OK) break;
    }
    stdClose(handle);
    fclose(text);
    /* TPP_E_END is the normal way out of the loop; any other status makes the program exit with 1. */
    if (status != TPP_E_END) {
        fprintf(stderr, "stdGetMessage: %d\n", (int)status);
        return 1;
    }
    return 0;
}
