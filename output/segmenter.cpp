// The message segmenter: cuts the next message off the pending chunk text by read mode, marker
// boundaries and a weighted length budget, and detaches that message's markers.
#include "output/segmenter.h"

#include <algorithm>

#include "core/fast_paths.h"
#include "output/cut_steps.h"
#include "output/encoding.h"

namespace {

// The weighted budget: a message grows freely below the first limit, then looks for ", " or ": "
// below the second and for white space below the third, and is cut hard at the third.
constexpr uint32_t kBudgetFree = 832;
constexpr uint32_t kBudgetBreak = 896;
constexpr uint32_t kBudgetHard = 960;
constexpr uint32_t kHeavyWeight = 25;  // digits and symbols read out as words
constexpr uint32_t kLightWeight = 2;

// The host's buffer; no message is longer, so no walk looks further ahead than this.
constexpr uint32_t kLookAhead = TPP_MESSAGE_BUFFER_SIZE;

bool IsWhite(uint8_t c) { return IsCutWhite(c); }
bool IsBreak(uint8_t c) { return c == ',' || c == ':'; }

constexpr uint8_t WeightOf(uint8_t c) {
    if (c >= '0' && c <= '9') return kHeavyWeight;
    switch (c) {
        // clang-format off
        case '(': case ')': case '[': case ']': case '<': case '>': case '$': case '%':
        case '~': case '+': case '-': case '/': case '\\': case '{': case '}': case '_':
            // clang-format on
            return kHeavyWeight;
        default:
            return kLightWeight;
    }
}

// The weight of every byte value, looked up once per byte of the budget walk.
struct WeightTable {
    uint8_t weight[256];
};

constexpr WeightTable MakeWeightTable() {
    WeightTable table{};
    for (int c = 0; c < 256; ++c) table.weight[c] = WeightOf(static_cast<uint8_t>(c));
    return table;
}

constexpr WeightTable kWeights = MakeWeightTable();

uint32_t Weight(uint8_t c) { return kWeights.weight[c]; }

// The same weights with what the encoding passes ask of each byte, so that the budget's first
// walk over the text counts them in the same lookups: the weight in the low 16 bits, one for a
// byte that CanGrow in the next 16, one for a byte that is not IsPrintableByte in the top 32. A
// sum over at most kLookAhead bytes keeps each part in its bits.
struct ByteFacts {
    uint64_t of[256];
};

constexpr uint64_t kWeightPart = 0xFFFF;
constexpr int kGrowingShift = 16;
constexpr int kUnprintableShift = 32;
static_assert(kLookAhead * kHeavyWeight <= kWeightPart && kLookAhead <= 0xFFFF, "the parts of a sum stay apart");

constexpr ByteFacts MakeByteFacts() {
    ByteFacts facts{};
    for (int c = 0; c < 256; ++c) {
        auto byte = static_cast<uint8_t>(c);
        facts.of[c] = uint64_t{WeightOf(byte)} | uint64_t{CanGrow(byte)} << kGrowingShift |
                      uint64_t{!IsPrintableByte(byte)} << kUnprintableShift;
    }
    return facts;
}

constexpr ByteFacts kByteFacts = MakeByteFacts();

// What the budget's first walk found of the text from its start up to `end`.
struct TextFacts {
    uint32_t end = 0;
    uint32_t growing = 0;  // bytes that CanGrow
    bool printable = false;
};

// A marker of one of these kinds ends the message before its position.
constexpr uint32_t kBoundaryKinds = 1u << MK_MODE | 1u << MK_READMODE | 1u << MK_S | 1u << MK_SPK | 1u << MK_WAIT |
                                    1u << MK_RST | 1u << MK_CHR | 1u << MK_ART | 1u << MK_BEEP | 1u << MK_TONE;
bool IsBoundaryKind(int32_t kind) { return (KindBit(kind) & kBoundaryKinds) != 0; }

// A message that begins with a marker of one of these kinds is that marker alone.
constexpr uint32_t kStopKinds = 1u << MK_MODE | 1u << MK_RST | 1u << MK_ART | 1u << MK_BEEP | 1u << MK_TONE;
bool IsStopKind(int32_t kind) { return (KindBit(kind) & kStopKinds) != 0; }

// The text and its markers as one call sees them; positions are relative to the head.
struct Pending {
    const char *text;
    uint32_t length;
    Marker *head;  // null only when the chunk lost its MK_CHUNK marker

    uint8_t At(uint32_t i) const { return i < length ? static_cast<uint8_t>(text[i]) : 0; }
    Marker *First() const { return head ? head->next : nullptr; }
    // A marker's position relative to the head; markers never stand before it.
    uint32_t Position(const Marker *marker) const { return PositionFromHead(head, marker); }
};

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

uint32_t LeadingWhite(const Pending &pending) {
    uint32_t n = 0;
    while (n < pending.length && IsWhite(pending.At(n))) ++n;
    return n;
}

// The leading white space as far as `limit`: the end of the white space from `from`, or limit
// when it goes on there.
uint32_t WhiteUpTo(const Pending &pending, uint32_t from, uint32_t limit) {
    uint32_t n = from;
    while (n < pending.length && n < limit && IsWhite(pending.At(n))) ++n;
    return n;
}

// The leading white space and the markers on it: how far it reaches past the look-ahead matters
// only to the markers it covers, so it is followed only as far as they need (a text of blanks
// alone would else be walked to its end for every message).
class LeadingWhiteSpace {
public:
    explicit LeadingWhiteSpace(const Pending &pending) : pending_(pending) {}
    // Follows it from the front.
    void Start() {
        if (kFastPaths)
            FollowTo(kLookAhead + 1);
        else
            end_ = LeadingWhite(pending_);
    }
    // Takes it as known up to `known` (all of it unless goesOn), and follows it as Start would.
    void StartFrom(uint32_t known, bool goesOn) {
        end_ = known;
        goesOn_ = goesOn;
        if (goesOn_ && end_ <= kLookAhead) FollowTo(kLookAhead + 1);
    }
    // True when the white space reaches position (a marker there is on it).
    bool Covers(uint32_t position) {
        if (position > end_ && goesOn_) FollowTo(position + 1);
        return position <= end_;
    }
    // Its length, or a length past the look-ahead where it is longer.
    uint32_t Length() const { return end_; }
    // True when it may go on past Length.
    bool GoesOn() const { return goesOn_; }

private:
    void FollowTo(uint32_t limit) {
        end_ = WhiteUpTo(pending_, end_, limit);
        goesOn_ = end_ == limit && end_ < pending_.length;
    }

    const Pending &pending_;
    uint32_t end_ = 0;
    bool goesOn_ = false;  // the white space goes on past end_
};

// The end of the word that starts at from, looking no further than the look-ahead.
uint32_t WordEnd(const Pending &pending, uint32_t from) {
    uint32_t end = from;
    while (end < pending.length && end < kLookAhead && !IsWhite(pending.At(end))) ++end;
    return end;
}

// What a marker on the leading white space sets: the read mode, spellOn, and a turn of the
// spell-mode stretch.
void TakeWhiteModes(ReadSettings &settings, bool &inStretch, const Marker *m) {
    if (m->kind == MK_READMODE) settings.readMode = static_cast<int32_t>(m->value);
    if (m->kind == MK_RST) settings.readMode = kReadSentence;
    if (m->kind == MK_SPELL) settings.spellOn = static_cast<int32_t>(m->value);
    if (m->kind == MK_SPELLMODE) inStretch = !inStretch;
}

// A walk over fewer markers costs no more than checking a memo, and is not kept.
constexpr uint32_t kWalkWorthKeeping = 16;
// The most markers a cut restates at the front of the rest.
constexpr int kRestatedModes = 3;

// Walks the markers on the leading white space, taking the modes they set, and returns the first
// marker past it; memo (when not null) keeps a long walk's findings for the next message.
Marker *WalkWhite(ReadSettings &settings, bool &inStretch, const Pending &pending, LeadingWhiteSpace &white,
                  WhiteWalkMemo *memo) {
    white.Start();
    const Marker *readMode = nullptr, *spellOn = nullptr;
    uint32_t walked = 0;
    Marker *m = pending.First();
    for (; m && white.Covers(pending.Position(m)); m = m->next, ++walked) {
        TakeWhiteModes(settings, inStretch, m);
        if (m->kind == MK_READMODE || m->kind == MK_RST) readMode = m;
        if (m->kind == MK_SPELL) spellOn = m;
    }
    if (memo && walked >= kWalkWorthKeeping)
        *memo = WhiteWalkMemo{true,           pending.text,   pending.length,  pending.head->outStart,
                              white.Length(), white.GoesOn(), pending.First(), m,
                              readMode,       spellOn,        inStretch};
    else if (memo)
        memo->kept = false;
    return m;
}

// The walk again from what memo kept, for a text that is the rest of the one memo saw: the
// markers ahead of memo's first are the modes the cut restated at the front, those from it on
// are still on the white space and were walked before. False, with nothing changed, when the
// text or the markers are not what memo expects.
bool ResumeWalk(ReadSettings &settings, bool &inStretch, const Pending &pending, LeadingWhiteSpace &white,
                WhiteWalkMemo &memo, Marker *&end) {
    int64_t moved = int64_t{pending.head->outStart} - memo.headOut;
    if (moved < 0 || moved > memo.whiteEnd || pending.text != memo.text + moved ||
        pending.length + moved != memo.length)
        return false;
    ReadSettings front = settings;
    bool frontStretch = false;
    int restated = 0;
    for (Marker *m = pending.First(); m != memo.first; m = m->next) {
        if (!m || restated++ == kRestatedModes || pending.Position(m) != 0) return false;
        TakeWhiteModes(front, frontStretch, m);
    }
    settings = front;
    if (memo.readMode)
        settings.readMode = memo.readMode->kind == MK_RST ? kReadSentence : static_cast<int32_t>(memo.readMode->value);
    if (memo.spellOn) settings.spellOn = static_cast<int32_t>(memo.spellOn->value);
    inStretch = frontStretch != memo.stretchFlips;
    white.StartFrom(memo.whiteEnd - static_cast<uint32_t>(moved), memo.whiteGoesOn);
    memo.text = pending.text;
    memo.length = pending.length;
    memo.headOut = pending.head->outStart;
    memo.whiteEnd = white.Length();
    memo.whiteGoesOn = white.GoesOn();
    end = memo.end;
    return true;
}

// A marker of a boundary kind behind the front, met with the positions in order up to it: the
// message ends there whatever a walk for the candidate would find beyond it, since LookAhead and
// EndAtBoundary both end the candidate at it. A walk may stop there with it as the candidate.
class BoundaryAhead {
public:
    bool EndsAt(const Marker &m, uint32_t position) {
        ordered_ = ordered_ && position >= previous_;
        previous_ = position;
        return ordered_ && position > 0 && IsBoundaryKind(m.kind);
    }

private:
    uint32_t previous_ = 0;
    bool ordered_ = true;
};

// The candidate length by read mode; also takes the read mode and spellOn of the front.
uint32_t CandidateLength(ReadSettings &settings, const Pending &pending, WhiteWalkMemo *memo) {
    LeadingWhiteSpace white(pending);
    settings.spellOn = 0;
    bool inStretch = false;
    Marker *m = nullptr;
    if (!(memo && memo->kept && ResumeWalk(settings, inStretch, pending, white, *memo, m)))
        m = WalkWhite(settings, inStretch, pending, white, memo);
    uint32_t n = white.Length();

    uint64_t candidate = pending.length;
    if (settings.readMode == kReadSpell) {
        if (inStretch) {
            for (; m && pending.Position(m) <= kLookAhead; m = m->next)
                if (m->kind == MK_SPELLMODE) {
                    candidate = pending.Position(m);
                    break;
                }
        } else if (settings.spellOn) {
            candidate = WordEnd(pending, n);
        } else {
            candidate = uint64_t{n} + 1;
        }
    } else if (settings.readMode == kReadWord) {
        if (!settings.spellOn) {
            candidate = WordEnd(pending, n);
        } else {
            int words = 0;
            BoundaryAhead boundary;
            for (m = pending.First(); m && pending.Position(m) <= kLookAhead; m = m->next) {
                uint32_t position = pending.Position(m);
                if ((m->kind == MK_WORD && ++words == 2) || (kFastPaths && boundary.EndsAt(*m, position))) {
                    candidate = position;
                    break;
                }
            }
        }
    }
    // A second word marker at the front would give an empty message again and again: take the
    // leading white space and one word instead.
    if (candidate == 0 && pending.length > 0) candidate = std::max(WordEnd(pending, n), uint32_t{1});
    return static_cast<uint32_t>(std::min<uint64_t>({candidate, pending.length, kLookAhead}));
}

// Ends the candidate before the first marker of a boundary kind behind the head's position.
uint32_t EndAtBoundary(const Pending &pending, uint32_t candidate) {
    Marker *m = pending.First();
    while (m && pending.Position(m) == 0) m = m->next;
    for (; m && pending.Position(m) <= candidate; m = m->next)
        if (IsBoundaryKind(m->kind)) return pending.Position(m);
    return candidate;
}

// The modes that the markers before a cut leave in force for the rest, and what the encoding
// passes look for among those markers.
struct WalkedModes {
    int32_t spellMode = 0;
    int32_t spellOn = 0;
    int32_t pronOn = 0;
    MarkerSummary summary;

    void Take(const Marker &m) {
        if (m.kind == MK_SPELLMODE) spellMode = static_cast<int32_t>(m.value);
        if (m.kind == MK_SPELL) spellOn = static_cast<int32_t>(m.value);
        if (m.kind == MK_PRON) pronOn = static_cast<int32_t>(m.value);
        NoteMarker(summary, m.kind);
    }
};

// One walk over the markers ahead instead of four: where the candidate meets its first boundary
// (as EndAtBoundary), the first MK_SPELLMODE marker up to there (as the budget's first
// NextSpellMode), how many markers up to there become in-band sequences (a bound for
// FittingLength's count) and, when it reaches the end of the list, what WalkToCut finds for a cut
// behind the last marker (the commonest cut: the message takes the whole rest). These agree with
// the separate walks for markers in position order, which the lists are; valid is false when a
// position goes back, and the separate walks are then made.
struct Lookahead {
    bool valid;
    uint32_t end;
    Marker *spellMode;
    uint32_t inBand;
    bool wholeList;         // every marker was walked
    Marker *last;           // the last marker walked, or null
    uint32_t lastPosition;  // its position
    WalkedModes walked;     // of every marker walked
};

// A fast path's: CutMessage calls it only where the fast paths are on.
Lookahead LookAhead(const Pending &pending, uint32_t candidate, Marker *tail, bool onlyWordMarkers) {
    Lookahead ahead{true, candidate, nullptr, 0, false, nullptr, 0, {}};
    if (pending.head) ahead.inBand += IsInBandKind(pending.head->kind);
    // Word markers in position order, all up to the candidate: the walk below would pass each
    // without a finding and end at the tail.
    if (onlyWordMarkers && tail && tail != pending.head && pending.Position(tail) <= candidate) {
        ahead.wholeList = true;
        ahead.last = tail;
        ahead.lastPosition = pending.Position(tail);
        return ahead;
    }
    bool boundary = false, pastFront = false;
    uint32_t previous = 0;
    Marker *m = pending.First();
    for (; m; m = m->next) {
        uint32_t position = pending.Position(m);
        if (position < previous) {
            ahead.valid = false;
            return ahead;
        }
        previous = position;
        if (position > ahead.end) break;
        if (position != 0) pastFront = true;
        ahead.last = m;
        // A word marker, the commonest, is no boundary, no spell mode and no sequence.
        if (m->kind == MK_WORD) continue;
        if (!boundary && pastFront && IsBoundaryKind(m->kind)) {
            ahead.end = position;
            boundary = true;
        }
        if (!ahead.spellMode && m->kind == MK_SPELLMODE) ahead.spellMode = m;
        ahead.inBand += IsInBandKind(m->kind);
        ahead.walked.Take(*m);
    }
    ahead.wholeList = !m;
    ahead.lastPosition = previous;
    return ahead;
}

// Measures the candidate against the budget, segment by segment: spell-mode stretches count
// every byte as 1, the text outside them by weight.
class Budget {
public:
    explicit Budget(const Pending &pending) : pending_(pending) {}

    // The cut length, or the candidate length when no cut is needed.
    uint32_t Measure(uint32_t candidate) { return Measure(candidate, NextSpellMode(pending_.First(), candidate)); }
    // The same, given the first MK_SPELLMODE marker up to the candidate.
    uint32_t Measure(uint32_t candidate, Marker *mode) {
        bool inStretch = false;
        uint32_t end = SegmentEnd(mode, candidate);
        while (accepted_ < candidate) {
            bool cut = inStretch ? MeasureStretch(end) : MeasureOutside(end);
            if (cut) return std::min(cut_, candidate);
            if (accepted_ >= candidate) break;
            inStretch = mode->value != 0;  // pass the MK_SPELLMODE marker at the segment end
            mode = NextSpellMode(mode->next, candidate);
            end = SegmentEnd(mode, candidate);
        }
        return candidate;
    }

    // What the first segment's weighing found of the text, when it took the segment whole below
    // the first limit; else facts of no bytes.
    const TextFacts &Facts() const { return facts_; }

private:
    Marker *NextSpellMode(Marker *from, uint32_t candidate) const {
        for (; from && pending_.Position(from) <= candidate; from = from->next)
            if (from->kind == MK_SPELLMODE) return from;
        return nullptr;
    }
    uint32_t SegmentEnd(const Marker *mode, uint32_t candidate) const {
        return mode ? std::max(pending_.Position(mode), accepted_) : candidate;
    }
    uint32_t WeightAt(uint32_t p) const { return Weight(pending_.At(p)); }
    bool BreakAt(uint32_t p) const { return IsBreak(pending_.At(p)) && IsWhite(pending_.At(p + 1)); }
    bool WhiteAt(uint32_t p) const { return IsWhite(pending_.At(p)); }
    bool Cut(uint32_t length) {
        cut_ = length;
        return true;
    }
    bool Accept(uint32_t end) {
        accepted_ = end;
        return false;
    }

    // Weighs the bytes from p towards end while the weight stays below the first limit, adding
    // their facts (kByteFacts) to sum: eight at a time while even eight heavy ones stay below
    // it, then byte by byte. end never lies beyond the text, so the bytes are read without a
    // bound check.
    uint64_t WeighBelowFree(uint32_t end, uint32_t &p, uint64_t sum) const {
        const auto *text = reinterpret_cast<const uint8_t *>(pending_.text);
        const uint64_t *f = kByteFacts.of;
        for (; kFastPaths && end - p >= 8 && (sum & kWeightPart) + 8 * kHeavyWeight < kBudgetFree; p += 8) {
            const uint8_t *t = text + p;
            sum += f[t[0]] + f[t[1]] + f[t[2]] + f[t[3]] + f[t[4]] + f[t[5]] + f[t[6]] + f[t[7]];
        }
        while (p < end && (sum & kWeightPart) < kBudgetFree) sum += f[text[p++]];
        return sum;
    }

    // Text outside spell-mode stretches, weighed byte by byte.
    bool MeasureOutside(uint32_t end) {
        uint32_t p = accepted_;
        if (phase_ == 0) {
            // The first segment from the text's start: the weighing also tells what the encoding
            // passes ask of its bytes, kept when the segment is taken whole.
            bool first = kFastPaths && p == 0 && sum_ == 0;
            uint64_t sum = WeighBelowFree(end, p, sum_);
            sum_ = static_cast<uint32_t>(sum & kWeightPart);
            if (sum_ < kBudgetFree) {
                if (first)
                    facts_ = TextFacts{end, static_cast<uint32_t>(sum >> kGrowingShift & 0xFFFF),
                                       sum >> kUnprintableShift == 0};
                return Accept(end);
            }
            phase_ = 1;
        }
        if (phase_ == 1) {
            while (p + 1 < end && sum_ < kBudgetBreak) {
                if (BreakAt(p)) return Cut(p + 2);
                sum_ += WeightAt(p++);
            }
            if (sum_ < kBudgetBreak) return Accept(end);
            phase_ = 2;
        }
        const uint32_t noWhiteFrom = p;
        while (p < end && sum_ < kBudgetHard && !WhiteAt(p)) sum_ += WeightAt(p++);
        if (p < end && WhiteAt(p)) return Cut(p + 1);
        if (sum_ < kBudgetHard) return Accept(end);
        // Over the hard limit inside a word: back to the last white space, else to the limit. The
        // bytes the loop above weighed hold none.
        for (uint32_t g = kFastPaths ? noWhiteFrom : p; g-- > accepted_ + 1;)
            if (WhiteAt(g)) return Cut(g + 1);
        while (p > accepted_ && sum_ >= kBudgetHard) sum_ -= WeightAt(p--);
        return Cut(p + 1);
    }

    // A spell-mode stretch: every byte counts 1, so positions stand for the running sum.
    bool MeasureStretch(uint32_t end) {
        uint32_t a = accepted_;
        uint32_t p = a;
        if (phase_ == 0) {
            if (sum_ + (end - a) < kBudgetFree) {
                sum_ += end - a;
                return Accept(end);
            }
            p = a + kBudgetFree - sum_ - 1;
            phase_ = 1;
        }
        if (phase_ == 1) {
            uint32_t limit = a + kBudgetBreak - 1 - sum_;
            while (p < limit && p + 1 < end && !BreakAt(p)) ++p;
            if (p < limit && p + 1 < end) return Cut(p + 2);
            if (p < limit) {
                sum_ += end - a;
                return Accept(end);
            }
            phase_ = 2;
        }
        uint32_t limit = a + kBudgetHard - 1 - sum_;
        while (p < limit && p < end && !WhiteAt(p)) ++p;
        if (p < limit) {
            if (p < end) return Cut(p + 1);
            sum_ += end - a;
            return Accept(end);
        }
        for (uint32_t g = limit; g > a; --g)
            if (WhiteAt(g)) return Cut(g + 1);
        for (uint32_t g = limit; g > a; --g) {
            if (pending_.At(g) == ']') return Cut(g + 1);
            // Cutting before the byte ahead of "[" would leave nothing at the very front.
            if (pending_.At(g) == '[') return Cut(g - 1 > 0 ? g - 1 : a + kBudgetHard - sum_);
        }
        return Cut(a + kBudgetHard - sum_);
    }

    const Pending &pending_;
    uint32_t accepted_ = 0;
    uint32_t sum_ = 0;
    int phase_ = 0;
    uint32_t cut_ = 0;
    TextFacts facts_;
};

// Cuts the message shorter when its encoding would not fit the host's buffer, behind the last
// white space that fits, else at the limit. The budget weighs neither the bytes that the
// encoding adds ("EUR" for a euro sign, in-band sequences for markers) nor the last byte of a
// piece between two spell-mode stretches, so a dense message can outgrow the buffer.
// inBand: null, or at most that many in-band markers before length (which then spares the walk).
// facts: of the text the budget weighed, which spare counting its growing bytes when they cover
// exactly length.
uint32_t FitBuffer(const Pending &pending, uint32_t length, const uint32_t *inBand, const TextFacts &facts) {
    bool fits = inBand &&
                (facts.end == length ? EncodingBound(length, facts.growing, *inBand)
                                     : EncodingBound(pending.text, length, *inBand)) < TPP_MESSAGE_BUFFER_SIZE;
    uint32_t fitting = fits ? length : FittingLength(pending.text, length, pending.head, TPP_MESSAGE_BUFFER_SIZE);
    if (fitting >= length) return length;
    for (uint32_t g = fitting; g-- > 1;)
        if (IsWhite(pending.At(g))) return g + 1;
    return std::max(fitting, uint32_t{1});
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
    for (; rest && pending.Position(rest) < length; rest = rest->next) {
        last = rest;
        // A word marker, the commonest, changes no mode and nothing the summary holds.
        if (kFastPaths && rest->kind == MK_WORD) continue;
        side.walked.Take(*rest);
    }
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
    if (length >= pending.length && (!side.rest || pending.length == 0)) {
        for (const Marker *m = side.rest; m; m = m->next) NoteMarker(walked, m->kind);
        NoteMarker(walked, head->kind);
        MessageCut whole{kOutputDone, length, markers, walked};
        ClearMarkerList(markers);
        if (memo) memo->kept = false;
        return whole;
    }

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

    if (inStretch) {
        // Close the stretch in this message; the rest opens it again.
        Marker *closing = records[1];
        closing->kind = MK_SPELLMODE;
        closing->srcStart = head->srcStart;
        closing->outStart = head->outStart;
        closing->value = 0;
        messageTail->next = closing;
        messageTail = closing;
    }
    RestateModes(markers, settings, inStretch && textGoesOn, restated);
    // The message: the header, the markers walked above and the closing marker.
    NoteMarker(walked, header->kind);
    if (inStretch) NoteMarker(walked, MK_SPELLMODE);
    return MessageCut{kOutputDone, length, {header, messageTail}, walked};
}

}  // namespace

MessageCut CutMessage(ReadSettings &settings, const char *text, uint32_t textLength, MarkerList &markers,
                      const ResourceTable &resources, WhiteWalkMemo *memo, const ChunkSummary &chunk) {
    Pending pending{text, textLength, markers.head};
    // The memo is a fast path's; the general path walks the white space for every message.
    if (memo && (!kFastPaths || !pending.head)) {
        memo->kept = false;
        memo = nullptr;
    }
    if (pending.head)
        if (Marker *stop = StopMarkerAtFront(pending)) return CutAtStopMarker(settings, markers, stop, resources, memo);

    uint32_t candidate = CandidateLength(settings, pending, memo);
    Lookahead ahead = kFastPaths ? LookAhead(pending, candidate, markers.tail, chunk.onlyWordMarkers) : Lookahead{};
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
    MessageCut cut = DetachMessage(settings, pending, markers, resources, length, ahead.valid ? &ahead : nullptr, memo);
    cut.summary.printableText = budget.Facts().printable && budget.Facts().end >= cut.length;
    return cut;
}
