// ChunkAssembly: the chunk being built (its text, markers and positions), its limits and its
// hand-over to the caller of the scan.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/fast_paths.h"
#include "core/marker.h"
#include "core/resources.h"
#include "core/text_buffer.h"
#include "scanner/scanner.h"

// The end reasons a chunk's MK_CHUNK marker carries.
enum ChunkEnd : uint32_t { kEndSentence = 0, kEndForced = 1, kEndLine = 2, kEndInput = 3 };

// A chunk ends early at a word boundary once its text would pass kChunkSoftLimit bytes, and
// before any token that would take it past kChunkHardLimit: the text buffer cannot hold
// kTextBufferLimit bytes.
constexpr uint32_t kChunkSoftLimit = 60000;
constexpr uint32_t kChunkHardLimit = 64000;

// The modes in force where a chunk begins, which its head restates.
struct ChunkModes {
    int32_t spellOn;
    int32_t pronOn;
    bool spelling;        // bit 0 of the read state
    uint32_t regionMode;  // 2 in a /+ region, 3 in a /~ region, else 0
};

// The chunk state. The rule actions append text and markers and advance srcPos and outPos; the
// operations below open, commit, close and hand over the chunk. Positions are absolute since
// the last Reset.
struct ChunkAssembly {
    ChunkAssembly() = default;
    ~ChunkAssembly();
    ChunkAssembly(const ChunkAssembly &) = delete;
    ChunkAssembly &operator=(const ChunkAssembly &) = delete;

    // Frees the text and both lists.
    void Release();
    // Positions back to 0, both lists freed, a fresh empty text.
    void Reset();
    // Opens a chunk unless one is open (an earlier scan call returned before handing it over).
    // Inline, with the case of most chunks (nothing carried, no mode to restate, a record free
    // in the pool) done here: a chunk begins for every sentence.
    void Begin(const ChunkModes &modes) {
        if (open) return;  // an earlier call returned -1 with this chunk open
        if (kFastPaths && chunkText && !pendingMarkers.head && modes.spellOn != 1 && !modes.spelling &&
            modes.regionMode == 0 && modes.pronOn == 0 && resources.markerPool)
            if (Marker *marker = AppendFreeMarker(chunkMarkers, *resources.markerPool, MK_CHUNK, srcPos, 0, outPos,
                                                  0)) {
                // As OpenHere makes it: a record from the free list has its value 0, kEndSentence.
                open = true;
                chunkMarker = marker;
                onlyWordMarkers = true;
                pendingToggle = nullptr;
                openWord = nullptr;
                currentMarkers = &chunkMarkers;
                atWordStart = true;
                return;
            }
        BeginGeneral(modes);
    }
    void BeginGeneral(const ChunkModes &modes);
    void OpenHere(const ChunkModes &modes);
    void OpenAtPending(const ChunkModes &modes);
    // The markers held aside for a candidate sentence end join the chunk's; the chunk's list is
    // current again. Inline: a decision follows nearly every sentence word.
    void CommitPending() {
        if (pendingMarkers.head) {
            LinkMarker(chunkMarkers, pendingMarkers.head);
            chunkMarkers.tail = pendingMarkers.tail;
            ClearMarkerList(pendingMarkers);
        }
        currentMarkers = &chunkMarkers;
    }
    // New markers wait aside until a candidate sentence end is decided.
    void HoldMarkersAside() { currentMarkers = &pendingMarkers; }
    // An empty chunk that carries events gets one space for them to stand on.
    void PadEmpty();
    // Gives the MK_CHUNK marker its lengths: up to the markers held aside, else to the counters.
    void CloseMarker() {
        if (!chunkMarker) return;
        const Marker *end = pendingMarkers.head;
        chunkMarker->srcLen = (end ? end->srcStart : srcPos) - chunkMarker->srcStart;
        chunkMarker->outLen = (end ? end->outStart : outPos) - chunkMarker->outStart;
    }
    // Gives the target the text, the markers and what is known of them (ChunkSummary).
    void HandOver(ScanTarget &target);
    // CloseMarker, the reason into the MK_CHUNK marker, HandOver. Inline: it runs for every chunk.
    void End(uint32_t reason, ScanTarget &target) {
        CloseMarker();
        if (chunkMarker) chunkMarker->value = reason;
        HandOver(target);
    }
    uint32_t TextLength() const { return chunkText ? Remaining(chunkText) : 0; }
    bool HasText() const { return TextLength() > 0; }
    // True when a token of length bytes must wait for the next chunk: past the soft limit at a
    // word boundary (the text ends in a blank), past the hard limit anywhere.
    bool MustEndBefore(uint32_t length) const {
        uint32_t have = TextLength();
        if (have == 0) return false;
        if (have + length > kChunkHardLimit) return true;
        return have + length > kChunkSoftLimit && IsBlankByte(chunkText->text[chunkText->length - 1]);
    }
    static bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Appends text that may hold a NUL: it stops there, since the chunk text is a string.
    void Emit(const char *bytes, uint32_t length);
    // Appends text without a NUL, cut where the text buffer would overflow; outPos counts only
    // what was appended. Word, punctuation and blank tokens never hold a NUL (the byte is in none
    // of their sets), so they come here directly; the reference build looks for one all the same.
    // Inline: it runs for every token.
    void EmitText(const char *bytes, uint32_t length) {
        if (!kFastPaths)
            if (const void *nul = std::memchr(bytes, '\0', length))
                length = static_cast<uint32_t>(static_cast<const char *>(nul) - bytes);
        if (!chunkText) return;
        uint32_t room = kTextBufferLimit - 1 - TextLength();
        if (length > room) length = room;
        if (length == 0) return;
        if (AppendBytes(chunkText, resources, bytes, length)) outPos += static_cast<int32_t>(length);
    }
    // A blank token of length bytes as one space; the next word opens a word marker.
    void EmitBlank(int32_t length) {
        EmitText(" ", 1);
        atWordStart = true;
        srcPos += length;
    }
    // Opens a word marker for a word of length bytes, or stretches the open one over it.
    void MarkWord(int32_t length) { MarkWordAt(srcPos, outPos, length); }
    // The same for a word at the source and output positions src and out.
    void MarkWordAt(int32_t src, int32_t out, int32_t length) {
        if (atWordStart) {
            openWord = Add(currentMarkers, MK_WORD, src, length, out, length, 0);
            atWordStart = false;
        } else if (openWord) {
            openWord->srcLen = src + length - openWord->srcStart;
            openWord->outLen = out + length - openWord->outStart;
        }
    }
    // Appends a marker to list; the new marker, or null when it could not be had.
    Marker *Add(MarkerList *list, int32_t kind, int32_t srcStart, int32_t srcLen, int32_t outStart, int32_t outLen,
                uint32_t value) {
        if (!list || AppendMarker(*list, resources, kind, srcStart, srcLen, outStart, outLen, value) != 0)
            return nullptr;
        if (kind == MK_SPELL && value == 1) madeSpellOn = true;
        if (kind != MK_WORD) onlyWordMarkers = false;
        return list->tail;
    }

    // The word's side of the chunk before a word: the last marker, and the open word with its
    // lengths. A dictionary answer that must wait for the next chunk puts it back.
    struct WordState {
        Marker *lastMarker;
        Marker *openWord;
        bool atWordStart;
        int32_t srcLen;
        int32_t outLen;
    };
    // Inline: a user dictionary's host has it for every word.
    WordState SaveWordState() const {
        return WordState{currentMarkers ? currentMarkers->tail : nullptr, openWord, atWordStart,
                         openWord ? openWord->srcLen : 0, openWord ? openWord->outLen : 0};
    }
    void RollBackWord(const WordState &before);
    // Markers made after lastBefore that lie beyond the text move back to its end.
    void PullBackToText(Marker *lastBefore);

    TextBuffer *chunkText = nullptr;
    MarkerList chunkMarkers{};
    MarkerList pendingMarkers{};
    MarkerList *currentMarkers = nullptr;  // chunkMarkers, or pendingMarkers while a decision is open
    Marker *openWord = nullptr;            // the MK_WORD marker still growing; null when none
    bool atWordStart = true;               // the next text token opens a word marker
    int32_t srcPos = 0;
    int32_t outPos = 0;
    ResourceTable resources{};  // every allocation of the scanner goes through this copy

    bool open = false;                // Begin has run and the chunk is not handed over yet
    Marker *chunkMarker = nullptr;    // the open chunk's MK_CHUNK marker, null if it could not be had
    bool onlyWordMarkers = false;     // the open chunk's markers behind chunkMarker are word markers
    Marker *tagMarker = nullptr;      // the last marker the current tag appended
    Marker *pendingToggle = nullptr;  // the spelling toggle that ended the last chunk, carried over
    bool madeSpellOn = false;         // an MK_SPELL marker of value 1 was made; never cleared, since
                                      // markers may be carried from chunk to chunk
};
