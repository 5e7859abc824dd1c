// The short-message cut against the segmenter's general cut: the same messages, markers, modes
// and failures, message by message, at the edges of what the short cut takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/fast_paths.h"
#include "output/segmenter.h"
#include "output/short_cut.h"
#include "tests/host/resource_table.h"
#include "tests/host/test_host.h"

namespace {

constexpr int32_t kSrc = 5000;
constexpr int32_t kOut = 70000;

struct Mark {
    int32_t kind;
    int32_t out;  // relative to the chunk's origin
    uint32_t value;
    int32_t srcShift;  // the marker's source start lies this far behind its output start
};

// One cut as a host of the segmenter sees it, printed so that a difference shows both sides.
std::string Describe(const MessageCut &cut, const ReadSettings &settings, const MarkerList &rest) {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "result %d length %u modes %d %d %d %d |", cut.result, cut.length,
                  settings.spellMode, settings.spellOn, settings.pronOn, settings.readMode);
    out += line;
    // The summary of a cut made (retrieval reads no other); its kinds may leave word markers out.
    if (cut.result == kOutputDone) {
        std::snprintf(line, sizeof line, " summary %d %d %x %u %d |", cut.summary.spellMode, cut.summary.inBand,
                      cut.summary.kinds & ~KindBit(MK_WORD), cut.summary.chunkMarkers, cut.summary.printableText);
        out += line;
    }
    auto add = [&](const Marker *m) {
        std::snprintf(line, sizeof line, " {%d %u src %d+%d out %d+%d}", m->kind, m->value, m->srcStart - kSrc,
                      m->srcLen, m->outStart - kOut, m->outLen);
        out += line;
    };
    for (const Marker *m = cut.markers.head; m; m = m->next) add(m);
    out += " | rest";
    for (const Marker *m = rest.head; m; m = m->next) add(m);
    return out;
}

// A chunk and its markers through one kind of cut until both are used up: one description per cut.
class Cutter {
public:
    // carried: the modes a previous cut left in force, which the next cut must set again.
    Cutter(TestHost &host, const std::string &text, const std::vector<Mark> &marks, int32_t readMode,
           bool carried = false)
        : table_(TableOf(host)), text_(text) {
        settings_.readMode = readMode;
        if (carried) settings_.spellMode = settings_.spellOn = settings_.pronOn = 1;
        int32_t length = static_cast<int32_t>(text.size());
        AppendMarker(markers_, table_, MK_CHUNK, kSrc, length + 40, kOut, length, 7);
        for (const Mark &m : marks)
            AppendMarker(markers_, table_, m.kind, kSrc + m.out + m.srcShift, 3, kOut + m.out, 0, m.value);
    }
    ~Cutter() { FreeMarkerList(markers_, table_); }

    // The next cut, with the short cut first when it is asked for; "end" once all is used up.
    std::string Next(bool shortFirst) {
        if (position_ >= text_.size() && !markers_.head) return "end";
        const char *rest = text_.c_str() + position_;
        auto length = static_cast<uint32_t>(text_.size() - position_);
        MessageCut cut;
        if (!(shortFirst && CutShortMessage(settings_, rest, length, markers_, table_, cut)))
            cut = CutMessage(settings_, rest, length, markers_, table_);
        std::string described = Describe(cut, settings_, markers_);
        if (cut.result == kOutputDone) position_ += cut.length;
        FreeMarkerList(cut.markers, table_);
        return described;
    }

private:
    ResourceTable table_;
    std::string text_;
    size_t position_ = 0;
    ReadSettings settings_{0, 0, 0, kReadWord, 0xfff9};
    MarkerList markers_{};
};

struct Case {
    const char *name;
    std::string text;
    std::vector<Mark> marks;
};

std::vector<Case> Cases() {
    std::string word31(31, 'w'), word32(32, 'w'), word33(33, 'w');
    return {
        {"words with their markers",
         " The family of Dashwood had long",
         {{MK_WORD, 1, 0, 0},
          {MK_WORD, 5, 0, 0},
          {MK_WORD, 12, 0, 0},
          {MK_WORD, 15, 0, 2},
          {MK_WORD, 24, 0, 0},
          {MK_WORD, 28, 0, 0}}},
        {"words without markers", "a bb ccc\tdddd\neeeee\r\nf", {}},
        {"short words at the limit", " " + word31 + " " + word32 + " " + word33 + " x", {}},
        {"leading white space at the limit",
         std::string(31, ' ') + "a" + std::string(32, ' ') + "b" + std::string(40, ' ') + "c",
         {}},
        // A marker at the cut itself: the source length is taken from it.
        {"a word marker right after the word",
         "ab,cd ef",
         {{MK_WORD, 0, 0, 0}, {MK_WORD, 2, 0, 1}, {MK_WORD, 6, 0, 0}}},
        {"a bookmark and a pause at the cut",
         "ab cd ef",
         {{MK_WORD, 0, 0, 0}, {MK_MRK, 2, 5, 0}, {MK_PAU, 2, 9, 0}, {MK_WORD, 3, 0, 0}}},
        {"a boundary at the cut", "ab cd ef", {{MK_WORD, 0, 0, 0}, {MK_RATE, 2, 3, 0}, {MK_S, 3, 2, 0}}},
        {"a reset within the word", "abcd ef", {{MK_WORD, 0, 0, 0}, {MK_RST, 2, 0, 0}}},
        {"a read-mode change on the white space", "ab  cd ef gh", {{MK_READMODE, 3, 2, 0}, {MK_WORD, 4, 0, 0}}},
        {"spelling switched on and off",
         "ab cd ef gh",
         {{MK_SPELL, 3, 1, 0}, {MK_WORD, 3, 0, 0}, {MK_SPELL, 6, 0, 0}, {MK_WORD, 9, 0, 0}}},
        {"a spell-mode stretch", "ab cd ef gh", {{MK_SPELLMODE, 3, 1, 0}, {MK_SPELLMODE, 8, 0, 0}}},
        {"positions going back",
         "ab cd ef gh",
         {{MK_WORD, 0, 0, 0}, {MK_WORD, 2, 0, 0}, {MK_WORD, 1, 0, 0}, {MK_WORD, 6, 0, 0}, {MK_MRK, 3, 1, 0}}},
        // Behind a marker at the cut, a boundary before it: the general cut ends there.
        {"a boundary going back behind the cut", "abc de", {{MK_WORD, 0, 0, 0}, {MK_MRK, 3, 1, 0}, {MK_S, 1, 2, 0}}},
        {"markers past the text", "ab cd", {{MK_WORD, 3, 0, 0}, {MK_MRK, 9, 1, 0}, {MK_WORD, 12, 0, 0}}},
        {"control bytes and high bytes in words",
         "a\x01"
         "b c\x80\xff d\x1f e",
         {}},
        {"two word markers together", "ab cd", {{MK_WORD, 0, 0, 0}, {MK_WORD, 0, 0, 0}, {MK_WORD, 3, 0, 0}}},
    };
}

TEST(ShortCut, CutsAsTheSegmenterDoes) {
    // Retrieval takes the short cut only with the fast paths; the reference build's general cut
    // leaves the summary's printable-text hint unset, which the short cut always sets.
    if (!kFastPaths) GTEST_SKIP() << "the short cut is a fast path";
    for (const Case &c : Cases())
        for (int32_t readMode : {kReadWord, kReadSpell, kReadSentence})
            for (bool carried : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", read mode " + std::to_string(readMode) +
                             (carried ? ", carried" : ""));
                TestHost host;
                Cutter general(host, c.text, c.marks, readMode, carried);
                Cutter fast(host, c.text, c.marks, readMode, carried);
                // Markers whose positions go back may give no end: the first cuts are compared.
                for (int n = 0; n < 50; ++n) {
                    std::string expected = general.Next(false);
                    ASSERT_EQ(fast.Next(true), expected) << "cut " << n;
                    if (expected == "end") break;
                }
            }
}

// The header that cannot be had fails the cut as it fails the general one: the same result,
// the same lists and modes, and the chunk then goes on the same.
TEST(ShortCut, FailsAsTheSegmenterDoes) {
    if (!kFastPaths) GTEST_SKIP() << "the short cut is a fast path";
    const Case c = Cases()[0];
    for (int32_t readMode : {kReadWord, kReadSpell})
        for (long n = 1;; ++n) {
            SCOPED_TRACE("read mode " + std::to_string(readMode) + ", allocation " + std::to_string(n));
            TestHost generalHost, fastHost;
            Cutter general(generalHost, c.text, c.marks, readMode), fast(fastHost, c.text, c.marks, readMode);
            generalHost.FailAllocationAt(generalHost.Allocations() + n);
            fastHost.FailAllocationAt(fastHost.Allocations() + n);
            for (int cut = 0;; ++cut) {
                ASSERT_LT(cut, 1000) << "no end of the chunk";
                std::string expected = general.Next(false);
                ASSERT_EQ(fast.Next(true), expected) << "cut " << cut;
                if (expected == "end") break;
            }
            EXPECT_EQ(fastHost.FailureReached(), generalHost.FailureReached());
            if (!generalHost.FailureReached()) break;
        }
}

}  // namespace
