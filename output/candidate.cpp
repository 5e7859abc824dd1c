// The candidate length of the next message: the leading white space and the modes its markers
// set, the walk over them kept for the next message of the chunk, and the end by read mode.
#include "output/candidate.h"

#include <algorithm>

#include "core/fast_paths.h"

namespace {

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
                              readMode,       spellOn,        inStretch,       memo->pastBound};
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

}  // namespace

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
