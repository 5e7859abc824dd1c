// Unit tests of the spelled-character expansion: regions, names, moved markers, failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "output/spell_expansion.h"
#include "output/tests/output_fixture.h"

namespace {

// A marker as the tests write it: at is its position in the chunk text.
struct Mark {
    int32_t kind;
    uint32_t value;
    // Relative to the chunk start; Build adds kOrigin to it. It may equal the text length, which
    // puts the marker at the very end of the text.
    int32_t at;
};

// Not zero, so an expansion that mixed up absolute and chunk-relative positions would give wrong
// results here.
constexpr int32_t kOrigin = 5000;  // markers carry absolute positions

// A chunk's text as message retrieval keeps it: length bytes and a NUL.
struct ChunkText {
    char *text;
    // Leaves out the NUL, so the block holds length + 1 bytes.
    uint32_t length;
};

class SpellExpansionTest : public OutputTest {
protected:
    // Frees the text of a test that ended with its chunk still pending, before the base class
    // takes down what the fixture shares. Tests that loop reset pending themselves, so the text is
    // null here after a complete run.
    void TearDown() override {
        Release(table, pending.text);
        OutputTest::TearDown();
    }

    // A chunk as message retrieval hands it over: the text, its MK_CHUNK marker, then marks.
    void Build(const std::string &text, const std::vector<Mark> &marks) {
        // Needs an empty marker list: Positions and ExpectConsistent take the list's head to be
        // the MK_CHUNK marker appended below. The function returns void because the ASSERT macros
        // require it.
        pending.text = static_cast<char *>(Allocate(table, static_cast<uint32_t>(text.size() + 1)));
        ASSERT_NE(pending.text, nullptr);
        std::memcpy(pending.text, text.c_str(), text.size() + 1);
        pending.length = static_cast<uint32_t>(text.size());
        ASSERT_EQ(AppendMarker(markers, table, MK_CHUNK, 0, 0, kOrigin, static_cast<int32_t>(text.size()), 0), 0);
        for (const Mark &m : marks)
            ASSERT_EQ(AppendMarker(markers, table, m.kind, 0, 0, kOrigin + m.at, 0, m.value), 0);
    }

    // Text and length are both updated in place, and the text may move to another block, so a
    // pointer taken before the call may be stale after it.
    void Expand() { ExpandSpelledText(pending.text, pending.length, markers, table); }

    std::string Text() const { return std::string(pending.text); }

    // Positions of the markers after the MK_CHUNK marker, relative to the chunk.
    std::vector<int32_t> Positions() const {
        std::vector<int32_t> positions;
        for (const Marker *m = markers.head->next; m; m = m->next) positions.push_back(m->outStart - kOrigin);
        return positions;
    }

    // The pending text is a NUL-terminated string of its length, and the chunk spans it.
    void ExpectConsistent() const {
        // Text() stops at the first NUL, so a comparison of texts alone would miss a length that
        // disagrees with the terminator.
        EXPECT_EQ(std::strlen(pending.text), pending.length);
        EXPECT_EQ(markers.head->outStart, kOrigin);
        EXPECT_EQ(static_cast<uint32_t>(markers.head->outLen), pending.length);
    }

    ChunkText pending{};
};

struct Case {
    const char *what;
    std::string text;
    // In list order, which need not be text order; Build appends them as they stand.
    std::vector<Mark> marks;
    std::string expected;
    // One entry for each mark, in the order of marks.
    std::vector<int32_t> positions;  // of the marks, after the expansion
};

TEST_F(SpellExpansionTest, RegionsAreSpelledAndMarkersMoved) {
    // A marker's new position is the expanded size of all bytes before it. In "AB" the first name
    // takes three characters and a space, so the marker at 1 moves to 4. In "x y" the x stays one
    // byte and the space becomes five characters and a space, so the marker at 2 moves to 1 + 6 =
    // 7.
    const Case cases[] = {
        {"each letter becomes its name and a space; a marker at a byte stays on its name, one "
         "right after it moves behind the space",
         "AB",
         {{MK_SPELL, 1, 0}, {MK_WORD, 0, 0}, {MK_WORD, 0, 1}},
         "'?J 'bi ",
         {0, 0, 4}},
        {"a space has a name; the closing marker moves behind the last inserted space",
         "x y",
         {{MK_SPELL, 1, 1}, {MK_SPELL, 0, 2}},
         "x'spJs y",
         {1, 7}},
        {"bytes without a name stay as they are, with no space",
         std::string("a\x01\x7F\xA0\x81", 5),
         {{MK_SPELL, 1, 0}},
         "'?J \x01\x7F\xA0\x81",
         {0}},
        {"a region without a closing marker runs to the end", "a b", {{MK_SPELL, 1, 0}}, "'?J 'spJs 'bi ", {0}},
        {"text outside the region is not touched",
         "xyAz",
         {{MK_SPELL, 1, 2}, {MK_SPELL, 0, 3}, {MK_RATE, 5, 4}},
         "xy'?J z",
         {2, 6, 7}},
        {"an MK_SPELLMODE pair inside a region is cut out; the region resumes after it",
         "abcd",
         {{MK_SPELL, 1, 0}, {MK_SPELLMODE, 1, 1}, {MK_SPELLMODE, 0, 3}},
         "'?J bc'di ",
         {0, 4, 6}},
        {"an MK_SPELLMODE pair outside any region changes nothing",
         "ab",
         {{MK_SPELLMODE, 1, 0}, {MK_SPELLMODE, 0, 1}},
         "ab",
         {0, 1}},
        {"a second SPELL=ON restarts the region", "abc", {{MK_SPELL, 1, 0}, {MK_SPELL, 1, 2}}, "ab'si ", {0, 2}},
        {"after SPELL=OFF, the second MK_SPELLMODE of a pair does not resume the region",
         "abcd",
         {{MK_SPELL, 1, 0}, {MK_SPELLMODE, 1, 1}, {MK_SPELL, 0, 2}, {MK_SPELLMODE, 0, 3}},
         "'?J bcd",
         {0, 4, 5, 6}},
        {"two regions; a marker at the text end moves with the rest",
         "ab cd",
         {{MK_SPELL, 1, 0}, {MK_SPELL, 0, 1}, {MK_SPELL, 1, 4}, {MK_WORD, 0, 5}},
         "'?J b c'di ",
         {0, 4, 7, 11}},
        {"a marker listed out of text order still moves by the bytes before it",
         "abc",
         {{MK_SPELL, 1, 0}, {MK_WORD, 0, 3}, {MK_WORD, 0, 1}},
         "'?J 'bi 'si ",
         {0, 12, 4}},
        {"Windows-1252 capitals are spelled with the names of their small letters",
         "\x8A\x8C\x9F\xC0\xD8\xDE\xD7",
         {{MK_SPELL, 1, 0}},
         "'Es_dY-$-'krI-tIk '?O_'?i_'lI-g$-tS$ 'wY_'?Um-l@t '?J_'grav '?O_'strOk 'lE-t$_'Ton "
         "`m^l-tI-plI-'kJ-S$n_'sYn ",
         {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.text, c.marks);
        Expand();
        EXPECT_EQ(Text(), c.expected) << Visible(Text());
        EXPECT_EQ(Positions(), c.positions);
        ExpectConsistent();
        Release(table, pending.text);
        // Without this, TearDown would release the same block again after the last case.
        pending = ChunkText{};
        FreeMarkerList(markers, table);
    }
}

TEST_F(SpellExpansionTest, AChunkWithoutRegionsIsLeftAloneWithoutAllocating) {
    // The only MK_SPELL marker has value 0, and switching off what was never on opens no region.
    Build("Mr. Smith", {{MK_WORD, 0, 0}, {MK_SPELL, 0, 4}, {MK_WORD, 0, 4}});
    const char *before = pending.text;
    // Read after Build, which allocates the text and markers itself.
    long allocations = host.Allocations();
    Expand();
    EXPECT_EQ(pending.text, before);
    EXPECT_EQ(Text(), "Mr. Smith");
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 4, 4}));
    EXPECT_EQ(host.Allocations(), allocations);
}

TEST_F(SpellExpansionTest, GrowthBeyondSixteenBitsDoesNotWrap) {
    // Each "\xA1" becomes its 36-character name and a space: 2,000 bytes grow to 74,000.
    Build(std::string(2000, '\xA1'), {{MK_SPELL, 1, 0}, {MK_WORD, 0, 1999}, {MK_RATE, 3, 2000}});
    Expand();
    // Fatal, because the substr below throws when the text is shorter than its start position.
    ASSERT_EQ(pending.length, 74000u);
    ExpectConsistent();
    // The last byte has 1,999 expanded bytes before it, so its marker lands at 73,963, well past
    // 65,535; the marker at the text end lands on the new length.
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 1999 * 37, 74000}));
    EXPECT_EQ(Text().substr(1999 * 37), "'?^p-sYd_'d@n_`?Eks-kl$-'mJ-S$n_'mak ");
}

// Each byte value's name is looked up once and kept: the second expansion of every byte value,
// from what was kept, gives the same text as the first.
TEST_F(SpellExpansionTest, KeptNamesAreTheNamesLookedUp) {
    std::string every;
    // Starts at 1, since a zero byte would end the text early for strlen and Text().
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    std::string first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Build(every, {{MK_SPELL, 1, 0}});
        Expand();
        ExpectConsistent();
        if (round == 0)
            first = Text();
        else
            EXPECT_EQ(Text(), first);
        Release(table, pending.text);
        pending = ChunkText{};
        FreeMarkerList(markers, table);
    }
    // Guards against two rounds that agree only because neither expanded anything: 255 bytes must
    // grow to more than 1,020.
    EXPECT_GT(first.size(), 4 * every.size());
}

TEST_F(SpellExpansionTest, FailedAllocationsLeaveTheChunkUnexpanded) {
    for (bool sticky : {false, true}) {
        // Fails the first allocation of the expansion, then the second, and so on, until an
        // expansion finishes with fewer than n. That last round checks the successful result.
        for (long n = 1;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (sticky ? " on" : ""));
            Build("xAB", {{MK_SPELL, 1, 1}, {MK_WORD, 0, 2}});
            // Counted after Build, so the failure falls within Expand and not in the set-up.
            long before = host.Allocations();
            host.FailAllocationAt(before + n, sticky);
            Expand();
            // Disarmed before the next round, whose Build must get its memory.
            host.FailAllocationAt(0);
            bool reached = host.Allocations() >= before + n;
            ExpectConsistent();
            if (reached) {
                // All or nothing: whichever allocation fails, neither the text nor any marker may
                // be half changed.
                EXPECT_EQ(Text(), "xAB");
                EXPECT_EQ(Positions(), (std::vector<int32_t>{1, 2}));
            } else {
                EXPECT_EQ(Text(), "x'?J 'bi ");
                // B's marker moves from 2 to 5: one byte for the x, outside the region, and four
                // for the spelled A.
                EXPECT_EQ(Positions(), (std::vector<int32_t>{1, 5}));
            }
            Release(table, pending.text);
            pending = ChunkText{};
            FreeMarkerList(markers, table);
            // With the chunk and its markers freed, a block still live would be one the expansion
            // had leaked, on either path.
            EXPECT_EQ(host.LiveBlocks(), 0u);
            if (!reached) break;
        }
    }
}

}  // namespace
