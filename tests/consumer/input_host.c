/* A host of the installed module and input layer: reads a small UTF-8 SSML text through both and
   checks the message, the bookmark's name and its place in the text. Exit status 0 when all hold.
   Usage: input_host */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quilla60.h"
#include "quilla60_input.h"

/* "ﬁ" (U+FB01) is outside Windows-1252 and reaches the module as "fi". */
static const char kDocument[] = "<speak><s>The \xEF\xAC\x81rst <mark name=\"here\"/>word.</s></speak>";

/* A size of 0 asks for one byte, because malloc(0) may return NULL, which would look like a failed
   allocation. */
static void *TPP_CDECL Allocate(void *userData, uint32_t size, int32_t flags) {
    (void)userData, (void)flags;
    return malloc(size ? size : 1);
}
static void *TPP_CDECL Reallocate(void *userData, void *block, uint32_t size) {
    (void)userData;
    return realloc(block, size ? size : 1);
}
static void TPP_CDECL Free(void *userData, void *block) {
    (void)userData;
    free(block);
}
static OutputEvent *TPP_CDECL NewEvent(void *userData) {
    (void)userData;
    /* Zeroed, so a record's next is NULL until it is linked; the loops in main stop at that NULL. */
    return (OutputEvent *)calloc(1, sizeof(OutputEvent));
}
static void TPP_CDECL EventCompanion(void) {}
/* Answers "not found" for every word, so no pronunciation comes from the host. */
static int32_t TPP_CDECL NoWords(void *userData, const char *word, char *answer, uint16_t *answerLength) {
    (void)userData, (void)word, (void)answer, (void)answerLength;
    return TPP_DICT_NOT_FOUND;
}

static int failures = 0;
/* Prints and counts a failure but carries on, so one run reports every check that fails; main
   turns the count into the exit status. */
static void Check(int holds, const char *what) {
    if (!holds) {
        printf("FAIL: %s\n", what);
        failures++;
    }
}

/* Prints a bookmark event with the input span it maps to, and checks that span is the mark. */
static void CheckBookmark(const tppin_source *source, const OutputEvent *event) {
    /* The event carries only a number; the input layer keeps the name that belongs to it. */
    const char *name = tppin_bookmark_name(source, event->value);
    tppin_span span;
    if (tppin_map_span(source, event->srcStart, event->srcLen, &span) != TPPIN_OK) {
        Check(0, "the bookmark's span maps to the input");
        return;
    }
    printf("bookmark %d \"%s\" at input %llu, line %llu column %llu\n", (int)event->value, name ? name : "(none)",
           (unsigned long long)span.offset, (unsigned long long)span.line, (unsigned long long)span.column);
    Check(name && strcmp(name, "here") == 0, "the bookmark is named \"here\"");
    /* Offsets count bytes of the original input: 14 up to the ligature, its 3 bytes and "rst " put
       the mark at 21. Counting the two letters "fi" instead would give 20. */
    Check(span.offset == (uint64_t)(strstr(kDocument, "<mark") - kDocument), "the bookmark's span starts at <mark");
}

int main(void) {
    tppin_options options;
    tppin_options_init(&options);
    tppin_source *source = tppin_open_push(&options);
    /* The size less one leaves out the terminating NUL. The whole text is pushed and ended before
       the module first reads. */
    if (!source || tppin_push(source, kDocument, sizeof kDocument - 1) != TPPIN_OK ||
        tppin_push_end(source) != TPPIN_OK) {
        fprintf(stderr, "the input layer could not take the text\n");
        return 1;
    }

    TppCallback callbacks[TPP_TABLE_SIZE] = {0};
    void *userData[TPP_TABLE_SIZE] = {0};
    callbacks[TPP_READ_TEXT] = (TppCallback)tppin_read_text;
    callbacks[TPP_ALLOCATE] = (TppCallback)Allocate;
    callbacks[TPP_REALLOCATE] = (TppCallback)Reallocate;
    callbacks[TPP_FREE] = (TppCallback)Free;
    callbacks[TPP_NEW_EVENT] = (TppCallback)NewEvent;
    callbacks[TPP_EVENT_COMPANION] = EventCompanion;
    callbacks[TPP_USER_DICTIONARY] = (TppCallback)NoWords;
    /* The read callback gets the source as its user data; the other entries stay NULL, as those
       callbacks ignore theirs. */
    userData[TPP_READ_TEXT] = source;
    int32_t bufferCount = 0;
    int32_t handle = stdOpen(&bufferCount, callbacks, userData, TPP_TABLE_SIZE, NULL, NULL);
    if (handle < 1) {
        fprintf(stderr, "stdOpen failed: %d\n", (int)handle);
        return 1;
    }

    int32_t status;
    int messages = 0, bookmarks = 0;
    for (;;) {
        /* Empty slots on every turn make the module obtain both buffers through Allocate, so the
           loop can release them with plain free. */
        MessageBuffers buffers = {0, 2, {{0, NULL}, {0, NULL}}};
        OutputEvent *events = NULL;
        status = stdGetMessage(handle, &buffers, &events);
        if (status == TPP_OK) {
            const char *text = (const char *)buffers.slots[0].data;
            int length = (int)buffers.slots[0].size;
            printf("message %d: \"%.*s\"\n", ++messages, length, text);
            /* The text is compared by length, with no terminator assumed. It is 15 bytes because
               the ligature arrives as two letters. Later messages skip this comparison and are
               caught by the count after the loop. */
            Check(messages > 1 || (length == 15 && memcmp(text, "The first word.", 15) == 0),
                  "the first message is \"The first word.\"");
            for (const OutputEvent *e = events; e; e = e->next)
                if (e->kind == TPP_EVENT_BOOKMARK) bookmarks++, CheckBookmark(source, e);
        }
        /* Runs for the closing status too, before the break below, so the last turn's buffers and
           events are also released; free accepts a NULL slot. */
        free(buffers.slots[0].data);
        free(buffers.slots[1].data);
        while (events) {
            /* The link is read before its record is freed. */
            OutputEvent *next = events->next;
            free(events);
            events = next;
        }
        if (status != TPP_OK) break;
    }
    /* The module reads through the source, so it is closed first and the source last. */
    stdClose(handle);
    Check(status == TPP_E_END, "the text ends with TPP_E_END");
    Check(messages == 1, "the text is one message");
    Check(bookmarks == 1, "the text has one bookmark");

    tppin_counts counts;
    tppin_get_counts(source, &counts);
    printf("transliterated %llu\n", (unsigned long long)counts.transliterated);
    /* Counts input characters, not output letters: the one ligature counts once although it became
       two. */
    Check(counts.transliterated == 1, "one character was transliterated");
    tppin_note error;
    Check(tppin_error(source, &error) == TPPIN_OK, "the layer reports no error");
    tppin_close(source);
    return failures == 0 ? 0 : 1;
}
