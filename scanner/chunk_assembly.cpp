// ChunkAssembly: opening a chunk with its modes restated, committing, padding, closing and
// handing it over.
#include "scanner/chunk_assembly.h"

#include <utility>

namespace {

// Kinds that an empty chunk may carry without needing a character of text.
bool IsRestatedKind(int32_t kind) {
    return kind == MK_WORD || kind == MK_SPELLMODE || kind == MK_READMODE || kind == MK_SPELL || kind == MK_PRON;
}

Marker *FindFirst(const MarkerList &list, int32_t kind, Marker **previous) {
    *previous = nullptr;
    for (Marker *m = list.head; m; *previous = m, m = m->next)
        if (m->kind == kind) return m;
    return nullptr;
}

const Marker *FindLast(const MarkerList &list, int32_t kind) {
    const Marker *found = nullptr;
    for (const Marker *m = list.head; m; m = m->next)
        if (m->kind == kind) found = m;
    return found;
}

}  // namespace

ChunkAssembly::~ChunkAssembly() { Release(); }

void ChunkAssembly::Release() {
    DestroyTextBuffer(resources, &chunkText);
    FreeMarkerList(chunkMarkers, resources);
    FreeMarkerList(pendingMarkers, resources);
}

void ChunkAssembly::Reset() {
    srcPos = outPos = 0;
    atWordStart = true;
    openWord = nullptr;
    FreeMarkerList(pendingMarkers, resources);
    currentMarkers = nullptr;
    DestroyTextBuffer(resources, &chunkText);
    FreeMarkerList(chunkMarkers, resources);
    chunkText = CreateTextBuffer(resources);
    open = false;
    chunkMarker = nullptr;
    tagMarker = nullptr;
    pendingToggle = nullptr;
}

void ChunkAssembly::BeginGeneral(const ChunkModes &modes) {
    open = true;
    if (!chunkText) chunkText = CreateTextBuffer(resources);
    if (!pendingMarkers.head)
        OpenHere(modes);
    else
        OpenAtPending(modes);
    pendingToggle = nullptr;
    openWord = nullptr;
    currentMarkers = &chunkMarkers;
    atWordStart = true;
}

// The chunk starts at the counters, with the modes in force restated.
void ChunkAssembly::OpenHere(const ChunkModes &modes) {
    // A record from the pool's free list has every field written at once, its value 0.
    static_assert(kEndSentence == 0, "a chunk marker from the free list ends at a sentence");
    MarkerPool *pool = kFastPaths ? resources.markerPool : nullptr;
    chunkMarker = pool ? AppendFreeMarker(chunkMarkers, *pool, MK_CHUNK, srcPos, 0, outPos, 0) : nullptr;
    if (!chunkMarker) chunkMarker = Add(&chunkMarkers, MK_CHUNK, srcPos, 0, outPos, 0, kEndSentence);
    onlyWordMarkers = chunkMarker != nullptr;  // until a marker of another kind is made
    if (modes.spellOn == 1) Add(&chunkMarkers, MK_SPELL, srcPos, 0, outPos, 0, 1);
    if (modes.spelling)
        Add(&chunkMarkers, MK_SPELLMODE, srcPos, 0, outPos, 0, 1);
    else if (modes.regionMode != 0)
        Add(&chunkMarkers, MK_SPELLMODE, srcPos, 0, outPos, 0, modes.regionMode);
    if (modes.pronOn != 0) Add(&chunkMarkers, MK_PRON, srcPos, 0, outPos, 0, static_cast<uint32_t>(modes.pronOn));
}

// The chunk starts at the first marker left over from the last one; the modes restated are those
// in force before the carried markers, which the chunk then takes.
void ChunkAssembly::OpenAtPending(const ChunkModes &modes) {
    int32_t src = pendingMarkers.head->srcStart;
    int32_t out = pendingMarkers.head->outStart;
    chunkMarker = Add(&chunkMarkers, MK_CHUNK, src, 0, out, 0, kEndSentence);

    Marker *previous;
    Marker *spell = FindFirst(pendingMarkers, MK_SPELL, &previous);
    if (!spell && modes.spellOn != 0)
        Add(&chunkMarkers, MK_SPELL, src, 0, out, 0, static_cast<uint32_t>(modes.spellOn));
    else if (spell && spell->value == 0)
        RemoveMarkerAfter(pendingMarkers, previous, resources);

    // Spelling is restated as it was before the carried markers. A spelling toggle that ended the
    // last chunk is the last of them and states the change itself; a region opening or the
    // spell-mode pair of a dictionary answer says nothing about spelling.
    bool lastIsToggle = pendingToggle && pendingMarkers.tail == pendingToggle;
    if (modes.spelling != lastIsToggle) Add(&chunkMarkers, MK_SPELLMODE, src, 0, out, 0, 1);

    Marker *pron = FindFirst(pendingMarkers, MK_PRON, &previous);
    if (pron && pron->value == 0) RemoveMarkerAfter(pendingMarkers, previous, resources);
    if (modes.pronOn != 0) {
        const Marker *lastPron = FindLast(pendingMarkers, MK_PRON);
        uint32_t carried = lastPron ? lastPron->value : 0;
        if (carried != static_cast<uint32_t>(modes.pronOn))
            Add(&chunkMarkers, MK_PRON, src, 0, out, 0, static_cast<uint32_t>(modes.pronOn));
    }
    // Even without its MK_CHUNK marker the chunk takes the carried markers, in text order.
    CommitPending();
}

void ChunkAssembly::PadEmpty() {
    if (HasText()) return;
    // The chunk's own marker stays; the rest is examined (all of it when that marker is missing).
    Marker *kept = chunkMarkers.head && chunkMarkers.head == chunkMarker ? chunkMarker : nullptr;
    Marker *examined = kept ? kept->next : chunkMarkers.head;
    bool carriesEvents = false;
    for (const Marker *m = examined; m; m = m->next)
        if (!IsRestatedKind(m->kind)) carriesEvents = true;
    if (!carriesEvents) return;

    Marker *previous = kept;
    for (Marker *m = examined; m;) {
        Marker *next = m->next;
        if (IsRestatedKind(m->kind)) {
            if (m == openWord) openWord = nullptr;
            if (m == tagMarker) tagMarker = nullptr;
            RemoveMarkerAfter(chunkMarkers, previous, resources);
        } else {
            previous = m;
        }
        m = next;
    }
    EmitText(" ", 1);
}

void ChunkAssembly::HandOver(ScanTarget &to) {
    if (chunkText) {
        bool moved;
        if (to.text && IsEmpty(to.text)) {
            // The caller's buffer holds nothing unread: the chunk's storage changes hands whole,
            // which needs no memory and cannot fail.
            std::swap(*to.text, *chunkText);
            moved = true;
        } else {
            moved = to.text && MoveAll(to.text, chunkText, resources);
        }
        if (!moved) {
            // What could not be moved must not open the next chunk.
            DestroyTextBuffer(resources, &chunkText);
            chunkText = CreateTextBuffer(resources);
        }
    }
    // The summary's claims: word markers only, made in position order (no tag, carried mode or
    // dictionary answer made a marker in it); no MK_SPELL of value 1 made so far in the text. The
    // reference build claims nothing.
    to.summary = ChunkSummary{};
    if (kFastPaths) {
        to.summary.onlyWordMarkers = onlyWordMarkers && chunkMarker && chunkMarkers.head == chunkMarker;
        to.summary.mayHoldSpellOn = madeSpellOn;
    }
    if (to.markers) {
        to.markers->head = chunkMarkers.head;
        to.markers->tail = chunkMarkers.tail;
        ClearMarkerList(chunkMarkers);
    } else {
        FreeMarkerList(chunkMarkers, resources);
    }
    open = false;
    chunkMarker = nullptr;
    openWord = nullptr;
    tagMarker = nullptr;
}

// A token of one byte, as most that come here are, is tested without a call.
void ChunkAssembly::Emit(const char *bytes, uint32_t length) {
    if (length == 1) {
        if (bytes[0] != '\0') EmitText(bytes, 1);
        return;
    }
    if (const void *nul = std::memchr(bytes, '\0', length))
        length = static_cast<uint32_t>(static_cast<const char *>(nul) - bytes);
    EmitText(bytes, length);
}

// Frees the markers the word and its answer made and gives the open word its lengths back.
void ChunkAssembly::RollBackWord(const WordState &before) {
    if (currentMarkers) {
        Marker *last = before.lastMarker;
        Marker *added = last ? last->next : currentMarkers->head;
        if (last)
            last->next = nullptr;
        else
            currentMarkers->head = nullptr;
        currentMarkers->tail = last;
        FreeMarkerChain(added, resources);
    }
    atWordStart = before.atWordStart;
    openWord = before.openWord;
    if (openWord && !before.atWordStart) {
        openWord->srcLen = before.srcLen;
        openWord->outLen = before.outLen;
    }
}

// The lookup placed its spell-mode markers by the answer's length. Where less of the answer
// reached the chunk (an append failed, or the answer was cut to fit), the markers it made
// beyond the text are moved back to the text's end, so that every marker stays on the text
// and in position order.
void ChunkAssembly::PullBackToText(Marker *lastBefore) {
    if (!currentMarkers) return;
    for (Marker *m = lastBefore ? lastBefore->next : currentMarkers->head; m; m = m->next)
        if (m->outStart > outPos) {
            m->outStart = outPos;
            m->outLen = 0;
        }
}
