// One message per call: scan a chunk when the last one is used up, cut, encode, make events.
#include "interface/retrieval.h"

#include <cstring>

#include "core/fast_paths.h"
#include "output/encoding.h"
#include "output/events.h"
#include "output/message_frame.h"
#include "output/segmenter.h"
#include "output/short_cut.h"
#include "output/spell_expansion.h"

namespace {

constexpr int32_t kBufferSize = TPP_MESSAGE_BUFFER_SIZE;

bool ChunkUsedUp(const TppInstance &instance) {
    const PendingText &pending = instance.pending;
    bool textLeft = pending.text && pending.readPos < pending.length;
    return !textLeft && !instance.markers.head;
}

// Pads q with spaces so that every marker of the chunk lies inside its text.
bool PadToLastMarker(TppInstance &instance, TextBuffer *q) {
    const MarkerList &markers = instance.markers;
    if (!markers.head) return true;
    uint32_t span = static_cast<uint32_t>(markers.tail->outStart - markers.head->outStart);
    if (markers.tail->outStart < markers.head->outStart) return true;
    for (uint32_t n = Remaining(q); span + 1 > n; ++n)
        if (!AppendBytes(q, instance.resources, " ", 1)) return false;
    return true;
}

// Takes the scanned chunk's storage as pendingText, without a copy, and expands its spelled
// regions.
bool TakeChunk(TppInstance &instance, TextBuffer *q, const ChunkSummary &summary) {
    uint32_t n = 0, capacity = 0;
    char *text = TakeStorage(q, n, capacity);
    if (!text) return false;
    // Field by field: of the segmenter's memo, a new chunk needs only the kept flags cleared.
    PendingText &pending = instance.pending;
    pending.text = text;
    pending.length = n;
    pending.readPos = 0;
    pending.capacity = capacity;
    pending.white.kept = pending.white.pastBound.kept = false;
    pending.chunk = summary;
    // Only an MK_SPELL marker of value 1 opens a region; most texts never make one.
    if (summary.mayHoldSpellOn) {
        ExpandSpelledText(instance.pending.text, instance.pending.length, instance.markers, instance.resources);
        if (instance.pending.text != text) instance.pending.capacity = 0;  // a block of the expansion's
    }
    return true;
}

// Counts the markers per position, as the encoding passes read them.
void CountPerPosition(uint8_t *counts, int32_t origin, const Marker *marker) {
    for (; marker; marker = marker->next) {
        uint32_t index = static_cast<uint32_t>(marker->outStart - origin);
        if (index < static_cast<uint32_t>(kBufferSize)) ++counts[index];
    }
}

// Buffer 1 as the host reads it: zero over the whole capacity, then the events per position,
// counted from the first event.
void CountEvents(MessageFrame &frame, const OutputEvent *events) {
    uint8_t *counts = frame.buffers[1];
    std::memset(counts, 0, frame.capacity);
    for (const OutputEvent *event = events; event; event = event->next) {
        uint32_t index = static_cast<uint32_t>(event->outStart - events->outStart);
        if (index < static_cast<uint32_t>(kBufferSize)) ++counts[index];
    }
}

OutputEvent *MakeEvents(TppInstance &instance, Marker *markers) {
    EventList list = MakeEventList(instance.resources, instance.settings->eventMask);
    ConvertMarkers(markers, list);
    return list.head;
}

// The same for a cut message, whose summary may spare the walk.
OutputEvent *MakeEvents(TppInstance &instance, Marker *markers, const MarkerSummary &summary) {
    EventList list = MakeEventList(instance.resources, instance.settings->eventMask);
    ConvertMarkers(markers, list, summary);
    return list.head;
}

// Detaches every marker but the chunk's first: what is left once an ended text has no text.
Marker *DetachLeftovers(MarkerList &markers) {
    if (!markers.head || !markers.head->next) return nullptr;
    Marker *rest = markers.head->next;
    markers.head->next = nullptr;
    markers.tail = markers.head;
    return rest;
}

// True when a chunk carries a marker that the next chunk would not restate by itself: an
// event, a read mode, a tag with a sequence of its own. Word markers and the spelling and
// pronunciation states are restated (or meaningless) without text.
bool CarriesMoreThanModes(const MarkerList &markers) {
    for (const Marker *m = markers.head ? markers.head->next : nullptr; m; m = m->next)
        if (m->kind != MK_WORD && m->kind != MK_SPELLMODE && m->kind != MK_SPELL && m->kind != MK_PRON) return true;
    return false;
}

// Scans the next chunk into q and the instance's marker list. A chunk without text ends the
// text only once the scanner has used up its input; a chunk without text in the middle of the
// text (a dropped overlong word, an empty dictionary answer) does not: if it carries markers
// that matter it gets one space for them to stand on, otherwise it is dropped and the scan
// goes on.
// kMessageDelivered when the chunk has text, else kMessageWaiting, kMessageTextEnded or
// kMessageFailed.
MessageResult ScanChunk(TppInstance &instance, TextBuffer *q, ChunkSummary &summary) {
    for (;;) {
        ScanTarget target{q, &instance.markers, {}};
        int scanned = instance.scanner.Scan(target);
        summary = target.summary;
        if (scanned == kScanWaiting) return kMessageWaiting;
        if (scanned == kScanFailed) return kMessageFailed;
        if (!IsEmpty(q)) return kMessageDelivered;
        if (instance.scanner.InputEnded()) return kMessageTextEnded;
        if (CarriesMoreThanModes(instance.markers))
            return AppendBytes(q, instance.resources, " ", 1) ? kMessageDelivered : kMessageFailed;
        FreeMarkerList(instance.markers, instance.resources);
    }
}

// Releases the used-up chunk and scans the next one into the pending text and markers:
// kMessageDelivered when it has text, else kMessageWaiting, kMessageTextEnded or kMessageFailed.
MessageResult NextChunk(TppInstance &instance) {
    const ResourceTable &resources = instance.resources;
    // The buffer the scan fills, a record of this call's; its storage becomes the pending text.
    // The used text's block goes into it, empty: the hand-over swaps it with the chunk's, so that
    // the next chunk has it to fill without an allocation and seldom a reallocation. (The
    // reference build releases the block, and every chunk allocates its own.)
    TextBuffer q{};
    PendingText &used = instance.pending;
    if (kFastPaths && used.text && used.capacity != 0 && used.capacity <= UINT16_MAX) {
        q.text = used.text;
        q.text[0] = '\0';
        q.capacity = static_cast<uint16_t>(used.capacity);
    } else if (used.text) {
        Release(resources, used.text);
    }
    used.text = nullptr;
    used.length = used.readPos = used.capacity = 0;
    used.white.kept = used.white.pastBound.kept = false;
    used.chunk = ChunkSummary{};
    // A used-up chunk has no markers left, as a rule: the free is for a list that has any.
    if (instance.markers.head)
        FreeMarkerList(instance.markers, resources);
    else
        ClearMarkerList(instance.markers);
    ChunkSummary summary;
    MessageResult r = ScanChunk(instance, &q, summary);
    if (r == kMessageDelivered && (!PadToLastMarker(instance, &q) || !TakeChunk(instance, &q, summary)))
        r = kMessageFailed;
    if (q.text) Release(resources, q.text);  // what was not taken
    return r;
}

// Cuts the next message off the pending text, encodes it into the frame and makes its events:
// kMessageDelivered, or kMessageFailed when its markers could not be had.
MessageResult DeliverMessage(TppInstance &instance, MessageFrame &frame, OutputEvent **events) {
    PendingText &pending = instance.pending;
    const char *rest = pending.text + pending.readPos;
    uint32_t restLength = pending.length - pending.readPos;
    // Most messages of the word and spell read modes are one short word or byte. While the
    // segmenter keeps a walk in its memo, only its own cuts keep the memo true to the markers.
    const ChunkSummary chunk = pending.chunk;
    pending.chunk.onlyWordMarkers = false;
    ReadSettings &settings = *instance.settings;
    // The short cut's read modes, tested here so that other messages are cut in place.
    bool tryShort = kFastPaths && !pending.white.kept &&
                    (settings.readMode == kReadWord || settings.readMode == kReadSpell);
    MessageCut cut = tryShort ? MessageCut{}
                              : CutMessage(settings, rest, restLength, instance.markers, instance.resources,
                                           &pending.white, chunk);
    if (tryShort && !CutShortMessage(settings, rest, restLength, instance.markers, instance.resources, cut))
        cut = CutMessage(settings, rest, restLength, instance.markers, instance.resources, &pending.white, chunk);
    if (cut.result != kOutputDone) return kMessageFailed;
    Marker *delivered = cut.markers.head;
    uint32_t length = cut.length;
    if (length > static_cast<uint32_t>(frame.capacity - 1)) length = frame.capacity - 1;
    uint8_t *text = frame.buffers[0];
    uint8_t *counts = frame.buffers[1];
    std::memcpy(text, pending.text + pending.readPos, length);
    text[length] = '\0';
    frame.last = static_cast<uint16_t>(length);
    frame.first = 1;
    // Only the message's own positions are read before the recount below; markers at or
    // past its end count into bytes that the recount clears. Nothing reads them at all
    // when the encoding passes change nothing.
    bool passesChange = !kFastPaths || PassesChangeMessage(frame, cut.summary);
    if (passesChange) {
        std::memset(counts, 0, length);
        if (delivered) CountPerPosition(counts, delivered->outStart, delivered);
    }
    pending.readPos += length;
    // A message that the passes leave as it is, text, buffer 1 and markers, needs neither.
    if (passesChange) {
        MapCharacters(frame, delivered, cut.summary);
        InsertControlCodes(frame, delivered, cut.summary);
    }
    *events = MakeEvents(instance, delivered, cut.summary);
    // The whole capacity, as the host may read; the frame's capacity is always the buffer
    // size, and a size known only at run time lets the library's vector memset do it.
    CountEvents(frame, *events);
    FreeSummarizedMarkers(cut.markers, cut.summary, instance.resources);
    return kMessageDelivered;
}

// The markers an ended text leaves without text of their own: kMessageLastEvents when they make
// events, else kMessageTextEnded.
MessageResult DeliverLastEvents(TppInstance &instance, MessageFrame &frame, OutputEvent **events) {
    Marker *delivered = DetachLeftovers(instance.markers);
    if (!delivered) return kMessageTextEnded;
    InsertControlCodes(frame, delivered);
    *events = MakeEvents(instance, delivered);
    // The control-code pass may have written text for these events: buffer 1 then counts them,
    // as for any message.
    CountEvents(frame, *events);
    FreeMarkerChain(delivered, instance.resources);
    return *events ? kMessageLastEvents : kMessageTextEnded;
}

// The message into the frame and its events: kMessageDelivered, kMessageLastEvents,
// kMessageWaiting, kMessageTextEnded or kMessageFailed.
MessageResult BuildMessage(TppInstance &instance, MessageFrame &frame, OutputEvent **events) {
    MessageResult r = ChunkUsedUp(instance) ? NextChunk(instance) : kMessageDelivered;
    if (r == kMessageDelivered) return DeliverMessage(instance, frame, events);
    if (r == kMessageTextEnded) return DeliverLastEvents(instance, frame, events);
    return r;
}

// Takes the host's buffers, allocating those it did not offer; false when an offered one is too
// small or one cannot be had (the buffers allocated so far stay with the host).
bool TakeBuffers(TppInstance &instance, MessageBuffers &buffers, bool allocatedHere[2]) {
    // Most calls of a host that offers its buffers back: both there and large enough.
    const MessageSlot &first = buffers.slots[0], &second = buffers.slots[1];
    if (kFastPaths && first.data && second.data && first.size >= kBufferSize && second.size >= kBufferSize) return true;
    for (int slot = 0; slot < 2; ++slot) {
        MessageSlot &entry = buffers.slots[slot];
        if (entry.data) {
            if (entry.size < kBufferSize) return false;
            continue;
        }
        void *block = Allocate(instance.resources, kBufferSize, kMessageBuffer);
        if (!block) return false;
        entry.data = block;
        entry.size = kBufferSize;
        ++buffers.allocated;
        allocatedHere[slot] = true;
    }
    return true;
}

// Sets both buffers' sizes to the message length; without a message the buffers allocated here
// go back.
void HandBackBuffers(TppInstance &instance, MessageBuffers &buffers, const bool allocatedHere[2], int32_t length) {
    buffers.slots[0].size = length;
    buffers.slots[1].size = length;
    if (length != 0) return;
    for (int slot = 0; slot < 2; ++slot) {
        if (!allocatedHere[slot]) continue;
        Release(instance.resources, buffers.slots[slot].data);
        buffers.slots[slot].data = nullptr;
        --buffers.allocated;
    }
}

}  // namespace

MessageResult NextMessage(TppInstance &instance, MessageBuffers *buffers, OutputEvent **events) {
    if (!buffers || !events) return kMessageBadArguments;
    *events = nullptr;
    if (buffers->count < 2) return kMessageBadArguments;
    bool allocatedHere[2] = {false, false};
    if (!TakeBuffers(instance, *buffers, allocatedHere)) return kMessageBadBuffer;

    MessageFrame frame{};
    frame.buffers[0] = static_cast<uint8_t *>(buffers->slots[0].data);
    frame.buffers[1] = static_cast<uint8_t *>(buffers->slots[1].data);
    frame.count = 2;
    frame.capacity = kBufferSize;
    frame.first = 1;
    frame.last = 0;

    MessageResult result = BuildMessage(instance, frame, events);
    // An ended or failed text leaves the buffers as they are.
    if (result == kMessageTextEnded || result == kMessageFailed) return result;
    bool delivered = result == kMessageDelivered || result == kMessageLastEvents;
    int32_t length = delivered && frame.last >= frame.first ? frame.last - frame.first + 1 : 0;
    HandBackBuffers(instance, *buffers, allocatedHere, length);
    return result;
}
