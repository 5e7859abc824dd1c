// The message segmenter: cuts the next message off the pending chunk text by read mode, marker
// boundaries and a weighted length budget, and detaches that message's markers.
#include "output/segmenter.h"

#include "core/fast_paths.h"
#include "output/budget.h"
#include "output/candidate.h"
#include "output/cut_steps.h"
#include "output/lookahead.h"
#include "output/pending.h"

namespace {

// A message that begins with a marker of one of these kinds is that marker alone.
constexpr uint32_t kStopKinds = 1u << MK_MODE | 1u << MK_RST | 1u << MK_ART | 1u << MK_BEEP | 1u << MK_TONE;
bool IsStopKind(int32_t kind) { return (KindBit(kind) & kStopKinds) != 0; }

// Allocates count records at once, so that a failure changes no list.
bool NewMarkers(const ResourceTable &resources, Marker **records, int count) {
    for (int i = 0; i < count; ++i) {
        records[i] = NewMarker(resources);
        if (records[i]) continue;
        while (i-- > 0) FreeMarkerChain(records[i], resources);
        return false;
    }
    return true;
}

// Fills a record as a zero-length marker at the head's positions and links it behind the head.
void InsertBehindHead(MarkerList &list, Marker *record, int32_t kind, uint32_t value) {
    Marker *head = list.head;
    record->kind = kind;
    record->srcStart = head->srcStart;
    record->outStart = head->outStart;
    record->value = value;
    record->next = head->next;
    head->next = record;
    if (list.tail == head) list.tail = record;
}

// Restates the carried modes at the front of the rest; the last inserted stands first.
void RestateModes(MarkerList &list, const ReadSettings &settings, bool withSpellMode, Marker **records) {
    int used = 0;
    if (withSpellMode) InsertBehindHead(list, records[used++], MK_SPELLMODE, settings.spellMode);
    if (settings.spellOn) InsertBehindHead(list, records[used++], MK_SPELL, settings.spellOn);
    if (settings.pronOn) InsertBehindHead(list, records[used++], MK_PRON, settings.pronOn);
}

// The first stop-kind marker at the head's own position, or null.
Marker *StopMarkerAtFront(const Pending &pending) {
    for (Marker *m = pending.First(); m && pending.Position(m) == 0; m = m->next)
        if (IsStopKind(m->kind)) return m;
    return nullptr;
}

// Nothing cut: a marker could not be allocated, and no list changed.
MessageCut Failed() { return MessageCut{kOutputFailed, 0, {}, {}}; }

// A cut detached the markers from first to last, and rest is the first one left: memo forgets
// what those it kept had set, or everything when the cut took the marker past the white space.
void ForgetDetached(WhiteWalkMemo *memo, const Marker *first, const Marker *last, Marker *rest) {
    if (!memo || !memo->kept) return;
    bool kept = false;
    for (const Marker *m = first;; m = m->next) {
        if (m == memo->end) {
            memo->kept = false;
            return;
        }
        kept = kept || m == memo->first;
        if (kept) {
            if (m->kind == MK_SPELLMODE) memo->stretchFlips = !memo->stretchFlips;
            if (m == memo->readMode) memo->readMode = nullptr;
            if (m == memo->spellOn) memo->spellOn = nullptr;
        }
        if (m == last) break;
    }
    if (kept) memo->first = rest;
}

// A message of the stop marker K alone: the markers up to K leave, the head moves behind K.
MessageCut CutAtStopMarker(ReadSettings &settings, MarkerList &markers, Marker *stop, const ResourceTable &resources,
                           WhiteWalkMemo *memo) {
    Marker *head = markers.head;
    MessageCut cut{kOutputDone, 0, {}, {}};
    settings.spellMode = settings.spellOn = settings.pronOn = 0;
    for (Marker *m = head->next; m != stop; m = m->next) {
        if (m->kind == MK_SPELLMODE) settings.spellMode = static_cast<int32_t>(m->value);
        if (m->kind == MK_READMODE) settings.readMode = static_cast<int32_t>(m->value);
        if (m->kind == MK_SPELL) settings.spellOn = static_cast<int32_t>(m->value);
        if (m->kind == MK_PRON) settings.pronOn = static_cast<int32_t>(m->value);
        NoteMarker(cut.summary, m->kind);
    }
    NoteMarker(cut.summary, stop->kind);
    if (stop->kind == MK_RST) settings.readMode = kReadSentence;

    Marker *records[2];
    int needed = (settings.spellOn != 0) + (settings.pronOn != 0);
    if (!NewMarkers(resources, records, needed)) return Failed();
    ForgetDetached(memo, head->next, stop, stop->next);

    cut.markers.head = head->next;
    cut.markers.tail = stop;
    head->next = stop->next;
    if (markers.tail == stop) markers.tail = head;
    stop->next = nullptr;

    int32_t srcEnd = Add32(head->srcStart, head->srcLen);
    head->srcStart = Add32(stop->srcStart, stop->srcLen);
    head->srcLen = Add32(srcEnd, -int64_t{head->srcStart});
    head->outStart = Add32(stop->outStart, stop->outLen);
    head->outLen = Add32(head->outLen, -int64_t{stop->outLen});
    RestateModes(markers, settings, false, records);
    return cut;
}

uint32_t CountSpaces(const Pending &pending, uint32_t from, uint32_t to) {
    uint32_t spaces = 0;
    for (uint32_t i = from; i < to; ++i) spaces += pending.At(i) == ' ';
    return spaces;
}

// The message's side of the chunk's markers: last is its last marker (the head when it has
// none), rest the first marker at or after the cut.
struct MessageSide {
    Marker *last;
    Marker *rest;
    WalkedModes walked;  // of the markers from the head's next up to last
};

// Walks the markers before the cut, taking the modes they leave in force for the rest.
MessageSide WalkToCut(const Pending &pending, uint32_t length) {
    Marker *head = pending.head;
    MessageSide side{head, head->next, {}};
    Marker *rest = head->next, *last = head;
    // The kinds met and the chunk markers among them, folded into the summary at the end as
    // NoteMarker would have noted them, and the modes set, as Take would have taken them.
    uint32_t kinds = 0, chunkMarkers = 0;
    WalkedModes &walked = side.walked;
    for (; rest && pending.Position(rest) < length; rest = rest->next) {
        last = rest;
        if (!kFastPaths) {
            walked.Take(*rest);
            continue;
        }
        // A word marker, the commonest, changes no mode and nothing the summary holds.
        const int32_t kind = rest->kind;
        if (kind == MK_WORD) continue;
        const uint32_t bit = KindBit(kind);
        kinds |= bit;
        if ((bit & kModeKinds) == 0) {
            chunkMarkers += kind == MK_CHUNK;
        } else {
            const auto value = static_cast<int32_t>(rest->value);
            if (kind == MK_SPELLMODE)
                walked.spellMode = value;
            else if (kind == MK_SPELL)
                walked.spellOn = value;
            else
                walked.pronOn = value;
        }
    }
    NoteMarkerKinds(walked.summary, kinds, chunkMarkers);
    side.rest = rest;
    side.last = last;
    return side;
}

// The same from the look-ahead's walk when it took every marker and the cut lies behind the
// last; else the walk.
MessageSide SideOfCut(const Pending &pending, uint32_t length, const Lookahead *ahead) {
    if (ahead && ahead->wholeList && (!ahead->last || ahead->lastPosition < length))
        return MessageSide{ahead->last ? ahead->last : pending.head, nullptr, ahead->walked};
    return WalkToCut(pending, length);
}

// The source bytes the message covers (SourceLengthOfCut), except in a SPELL=ON region, where each
// spelled character became its name and one space: from its last marker on by the spaces, unless
// the first marker of the rest stands at the cut.
int64_t SourceLength(const Pending &pending, const MessageSide &side, uint32_t length, bool spellOn) {
    const Marker *head = pending.head, *last = side.last, *rest = side.rest;
    if (spellOn && !(rest && pending.Position(rest) == length))
        return int64_t{last->srcStart} - head->srcStart +
               CountSpaces(pending, last == head ? 0 : pending.Position(last), length);
    return SourceLengthOfCut(head, last, rest, length);
}

// The message that takes every marker left, side's walk with those past it: the list empties.
MessageCut TakeWholeRest(MarkerList &markers, MessageSide &side, uint32_t length, WhiteWalkMemo *memo) {
    MarkerSummary &walked = side.walked.summary;
    for (const Marker *m = side.rest; m; m = m->next) NoteMarker(walked, m->kind);
    NoteMarker(walked, markers.head->kind);
    MessageCut whole{kOutputDone, length, markers, walked};
    ClearMarkerList(markers);
    if (memo) memo->kept = false;
    return whole;
}

// Closes a spell-mode stretch that the cut splits with the record closing, linked behind the
// message's tail at the head's new positions (the rest opens the stretch again); the new tail.
Marker *CloseStretch(Marker *messageTail, Marker *closing, const Marker *head) {
    closing->kind = MK_SPELLMODE;
    closing->srcStart = head->srcStart;
    closing->outStart = head->outStart;
    closing->value = 0;
    messageTail->next = closing;
    return closing;
}

// Detaches the markers before the cut under a new header V, moves the head to the cut, closes
// a spell-mode stretch that the cut splits and restates the carried modes for the rest.
MessageCut DetachMessage(ReadSettings &settings, const Pending &pending, MarkerList &markers,
                         const ResourceTable &resources, uint32_t length, const Lookahead *ahead, WhiteWalkMemo *memo) {
    Marker *head = markers.head;
    MessageSide side = SideOfCut(pending, length, ahead);
    settings.spellMode = side.walked.spellMode;
    settings.spellOn = side.walked.spellOn;
    settings.pronOn = side.walked.pronOn;
    MarkerSummary &walked = side.walked.summary;
    // The whole rest is this message; with no text left, so are markers lying past the text,
    // which would otherwise come back as empty messages for ever.
    if (length >= pending.length && (!side.rest || pending.length == 0))
        return TakeWholeRest(markers, side, length, memo);

    bool textGoesOn = length < pending.length;
    bool inStretch = settings.spellMode != 0;
    Marker *records[5];
    int needed = 1 + inStretch + (inStretch && textGoesOn) + (settings.spellOn != 0) + (settings.pronOn != 0);
    if (!NewMarkers(resources, records, needed)) return Failed();
    if (side.last != head) ForgetDetached(memo, head->next, side.last, side.rest);
    Marker *header = records[0];
    Marker **restated = records + 1 + inStretch;

    int64_t srcLen = SourceLength(pending, side, length, settings.spellOn != 0);
    FillHeader(header, head, srcLen, length);
    Marker *messageTail = header;
    if (side.last != head) {
        header->next = head->next;
        messageTail = side.last;
        side.last->next = nullptr;
    }
    head->next = side.rest;
    if (!side.rest) markers.tail = head;
    AdvanceHead(head, srcLen, length);

    if (inStretch) messageTail = CloseStretch(messageTail, records[1], head);
    RestateModes(markers, settings, inStretch && textGoesOn, restated);
    // The message: the header, the markers walked above and the closing marker.
    NoteMarker(walked, header->kind);
    if (inStretch) NoteMarker(walked, MK_SPELLMODE);
    return MessageCut{kOutputDone, length, {header, messageTail}, walked};
}

// DetachMessage, with what the budget's weighing found of the text: its one return builds the
// cut in the caller's record.
MessageCut DetachWithFacts(ReadSettings &settings, const Pending &pending, MarkerList &markers,
                           const ResourceTable &resources, uint32_t length, const Lookahead *ahead, WhiteWalkMemo *memo,
                           const TextFacts &facts) {
    MessageCut cut = DetachMessage(settings, pending, markers, resources, length, ahead, memo);
    cut.summary.printableText = facts.printable && facts.end >= cut.length;
    return cut;
}

// The message of the whole text of a chunk with word markers alone behind the head: every
// marker goes with it, none of them carries a mode, and the list empties, as TakeWholeRest
// leaves it.
MessageCut TakeWholeText(ReadSettings &settings, MarkerList &markers, uint32_t length, WhiteWalkMemo *memo,
                         const TextFacts &facts) {
    settings.spellMode = settings.spellOn = settings.pronOn = 0;
    MessageCut whole{kOutputDone, length, markers, {}};
    NoteMarker(whole.summary, markers.head->kind);
    whole.summary.printableText = facts.printable && facts.end >= length;
    ClearMarkerList(markers);
    if (memo) memo->kept = false;
    return whole;
}

// The first cut of a chunk with word markers alone behind the head, all of them up to the
// candidate, outside the word and spell read modes: LookAhead would pass each marker without
// a finding and take the whole list, so the budget measures the candidate whole. A message
// of the whole text takes every marker; a shorter one is detached as CutMessage does, with
// the walk over the leading white space made for the memo.
MessageCut CutWordsOnly(ReadSettings &settings, const Pending &pending, MarkerList &markers,
                        const ResourceTable &resources, uint32_t candidate, WhiteWalkMemo *memo) {
    uint32_t inBand = IsInBandKind(pending.head->kind);
    Budget budget(pending);
    uint32_t length = FitBuffer(pending, budget.Measure(candidate, nullptr), &inBand, budget.Facts());
    if (length >= pending.length && pending.Position(markers.tail) < length)
        return TakeWholeText(settings, markers, length, memo, budget.Facts());
    CandidateLength(settings, pending, memo);
    Lookahead ahead = LookAhead(pending, candidate, markers.tail, true);
    return DetachWithFacts(settings, pending, markers, resources, length, &ahead, memo, budget.Facts());
}

}  // namespace

MessageCut CutMessage(ReadSettings &settings, const char *text, uint32_t textLength, MarkerList &markers,
                      const ResourceTable &resources, WhiteWalkMemo *memo, const ChunkSummary &chunk) {
    Pending pending{text, textLength, markers.head};
    // The memo is a fast path's; the general path walks the white space for every message.
    if (memo && (!kFastPaths || !pending.head)) {
        memo->kept = memo->pastBound.kept = false;
        memo = nullptr;
    }
    // Word markers alone behind the head, outside the word and spell read modes: none stops the
    // message at the front or sets a mode on the leading white space, and the candidate is the
    // whole text up to the look-ahead, as CandidateLength finds. Its walk matters then only to
    // the memo, for a message that leaves text or markers behind (below).
    bool wordsOnly = kFastPaths && chunk.onlyWordMarkers && pending.head && settings.readMode != kReadWord &&
                     settings.readMode != kReadSpell;
    uint32_t candidate;
    if (wordsOnly) {
        settings.spellOn = 0;
        candidate = textLength < kLookAhead ? textLength : kLookAhead;
        if (markers.tail != pending.head && pending.Position(markers.tail) <= candidate)
            return CutWordsOnly(settings, pending, markers, resources, candidate, memo);
    } else {
        if (pending.head)
            if (Marker *stop = StopMarkerAtFront(pending))
                return CutAtStopMarker(settings, markers, stop, resources, memo);
        candidate = CandidateLength(settings, pending, memo);
    }
    Lookahead ahead = kFastPaths ? LookAhead(pending, candidate, markers.tail, chunk.onlyWordMarkers,
                                             memo ? &memo->pastBound : nullptr)
                                 : Lookahead{};
    uint32_t length;
    Budget budget(pending);
    if (ahead.valid) {
        length = FitBuffer(pending, budget.Measure(ahead.end, ahead.spellMode), &ahead.inBand, budget.Facts());
    } else {
        candidate = EndAtBoundary(pending, candidate);
        length = FitBuffer(pending, budget.Measure(candidate), nullptr, budget.Facts());
    }
    // No chunk marker: the text goes out without markers.
    if (!pending.head) return MessageCut{kOutputDone, length, {}, {}};
    bool takesAll = length >= pending.length && (pending.length == 0 || pending.Position(markers.tail) < length);
    if (wordsOnly && !takesAll) CandidateLength(settings, pending, memo);  // for the memo only
    return DetachWithFacts(settings, pending, markers, resources, length, ahead.valid ? &ahead : nullptr, memo,
                           budget.Facts());
}
