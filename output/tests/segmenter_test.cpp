// Unit tests of the message segmenter: read modes, boundaries, the weighted budget, detaching.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/encoding.h"
#include "output/segmenter.h"
#include "output/tests/output_fixture.h"

namespace {

// The chunk's origin; the output start lies beyond 16 bits on purpose.
constexpr int32_t kSrc = 5000;
constexpr int32_t kOut = 70000;

struct Mk {
    int32_t kind;
    uint32_t value;
    int32_t srcStart, srcLen, outStart, outLen;
    bool operator==(const Mk &o) const {
        return kind == o.kind && value == o.value && srcStart == o.srcStart && srcLen == o.srcLen &&
               outStart == o.outStart && outLen == o.outLen;
    }
};

std::ostream &operator<<(std::ostream &out, const Mk &m) {
    char text[120];
    std::snprintf(text, sizeof text, "{kind %d, value %u, src %+d+%d, out %+d+%d}", m.kind, m.value, m.srcStart - kSrc,
                  m.srcLen, m.outStart - kOut, m.outLen);
    return out << text;
}

// Expected markers, positions relative to the chunk's origin.
Mk At(int32_t kind, int32_t out, uint32_t value = 0, int32_t src = -1, int32_t srcLen = 0, int32_t outLen = 0) {
    return Mk{kind, value, kSrc + (src < 0 ? out : src), srcLen, kOut + out, outLen};
}
Mk Header(int32_t src, int32_t srcLen, int32_t out, int32_t outLen, uint32_t value = 0) {
    return Mk{MK_CHUNK, value, kSrc + src, srcLen, kOut + out, outLen};
}

struct Modes {
    int32_t spellMode, spellOn, pronOn, readMode;
    bool operator==(const Modes &o) const {
        return spellMode == o.spellMode && spellOn == o.spellOn && pronOn == o.pronOn && readMode == o.readMode;
    }
};

std::ostream &operator<<(std::ostream &out, const Modes &m) {
    return out << "{spellMode " << m.spellMode << ", spellOn " << m.spellOn << ", pronOn " << m.pronOn << ", readMode "
               << m.readMode << "}";
}

struct Message {
    std::string text;
    std::vector<Mk> markers;
    Modes modes;        // the settings after the cut
    bool encodesWhole;  // both encoding passes fitted it into the host's buffer
};

std::vector<size_t> Lengths(const std::vector<Message> &messages) {
    std::vector<size_t> lengths;
    for (const Message &m : messages) lengths.push_back(m.text.size());
    return lengths;
}

// "abcd abcd ...": letters and spaces, weight 2 each.
std::string Words(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += i % 5 == 4 ? ' ' : static_cast<char>('a' + i % 5);
    return text;
}

class SegmenterTest : public OutputTest {
protected:
    // A chunk as retrieval holds it: the text and its MK_CHUNK head spanning srcLength bytes.
    void Chunk(const std::string &chunkText, int32_t srcLength = -1) {
        text = chunkText;
        int32_t length = static_cast<int32_t>(text.size());
        ASSERT_EQ(AppendMarker(markers, table, MK_CHUNK, kSrc, srcLength < 0 ? length : srcLength, kOut, length, 0), 0);
    }
    void Mark(int32_t kind, int32_t out, uint32_t value = 0, int32_t src = -1, int32_t srcLen = 0) {
        ASSERT_EQ(AppendMarker(markers, table, kind, kSrc + (src < 0 ? out : src), srcLen, kOut + out, 0, value), 0);
    }

    static std::vector<Mk> Copy(const Marker *m) {
        std::vector<Mk> copy;
        for (; m; m = m->next) copy.push_back(Mk{m->kind, m->value, m->srcStart, m->srcLen, m->outStart, m->outLen});
        return copy;
    }

    // Runs the two encoding passes as retrieval does (they move the markers' outStart).
    static bool EncodesWhole(const std::string &messageText, Marker *chain) {
        std::vector<uint8_t> text(TPP_MESSAGE_BUFFER_SIZE), counts(TPP_MESSAGE_BUFFER_SIZE);
        if (messageText.size() >= text.size()) return false;
        std::copy(messageText.begin(), messageText.end(), text.begin());
        for (const Marker *m = chain; m; m = m->next) {
            size_t index = static_cast<size_t>(m->outStart - chain->outStart);
            if (index < counts.size()) ++counts[index];
        }
        MessageFrame frame{
            {text.data(), counts.data()}, 2, TPP_MESSAGE_BUFFER_SIZE, 1, static_cast<uint16_t>(messageText.size())};
        bool mapped = MapCharacters(frame, chain) == 0;
        return InsertControlCodes(frame, chain) == 0 && mapped && frame.last < TPP_MESSAGE_BUFFER_SIZE;
    }

    // Cuts messages as retrieval does until the text and the markers are used up; with a memo,
    // as retrieval keeps it, and with failing, each cut is first tried with an allocation failing.
    std::vector<Message> CutAll(size_t limit = 100000, WhiteWalkMemo *memo = nullptr, bool failing = false) {
        std::vector<Message> messages;
        size_t position = 0;
        while (position < text.size() || markers.head) {
            if (messages.size() == limit) {
                ADD_FAILURE() << "no end after " << limit << " messages";
                break;
            }
            MessageCut cut{kOutputFailed, 0, {}, {}};
            if (failing) {
                // A cut that needs no allocation (the whole rest) is taken as it is.
                std::vector<Mk> before = Copy(markers.head);
                host.FailAllocationAt(host.Allocations() + 1);
                cut = CutMessage(settings, text.c_str() + position, static_cast<uint32_t>(text.size() - position),
                                 markers, table, memo);
                host.FailAllocationAt(0);
                if (cut.result == kOutputFailed) {
                    EXPECT_EQ(Copy(markers.head), before);
                }
            }
            if (cut.result == kOutputFailed)
                cut = CutMessage(settings, text.c_str() + position, static_cast<uint32_t>(text.size() - position),
                                 markers, table, memo);
            EXPECT_EQ(cut.result, kOutputDone);
            if (cut.result != kOutputDone) break;
            uint32_t length = cut.length;
            MarkerList &message = cut.markers;
            // Retrieval decides from the cut's summary whether the encoding passes need run.
            MarkerSummary whole = SummarizeMarkers(message.head);
            EXPECT_EQ(cut.summary.spellMode, whole.spellMode);
            EXPECT_EQ(cut.summary.inBand, whole.inBand);
            EXPECT_EQ(cut.summary.kinds & ~KindBit(MK_WORD), whole.kinds & ~KindBit(MK_WORD));
            EXPECT_EQ(cut.summary.chunkMarkers, whole.chunkMarkers);
            EXPECT_LE(position + length, text.size());
            if (message.head) {
                EXPECT_EQ(message.tail->next, nullptr);
            }
            if (markers.head) {
                EXPECT_EQ(markers.tail->next, nullptr);
            }
            messages.push_back(Message{text.substr(position, length), Copy(message.head),
                                       Modes{settings.spellMode, settings.spellOn, settings.pronOn, settings.readMode},
                                       EncodesWhole(text.substr(position, length), message.head)});
            FreeMarkerList(message, table);
            position += length;
        }
        return messages;
    }

    ReadSettings settings{0, 0, 0, kReadSentence, 0xfff9};
    std::string text;
};

TEST_F(SegmenterTest, SentenceModeTakesAShortChunkWhole) {
    Chunk(Words(300));
    Mark(MK_WORD, 0, 0, 0, 4);
    auto messages = CutAll();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Words(300));
    // The whole list goes, head included; nothing is restated.
    EXPECT_EQ(messages[0].markers, (std::vector<Mk>{Header(0, 300, 0, 300), At(MK_WORD, 0, 0, 0, 4)}));
    EXPECT_EQ(messages[0].modes, (Modes{0, 0, 0, kReadSentence}));
}

TEST_F(SegmenterTest, BudgetCutsOutsideSpellModeStretches) {
    std::string comma = Words(500);
    comma[430] = ',';
    comma[431] = ' ';
    std::string colonNoSpace = Words(500);
    colonNoSpace[430] = ':';  // followed by a letter: no break
    struct Case {
        const char *name;
        std::string text;
        std::vector<size_t> lengths;
    } cases[] = {
        // 832 reached at byte 416, 860 at the comma: below 896, so the break wins.
        {"comma and space at 430", comma, {432, 68}},
        {"colon without space", colonNoSpace, {450, 50}},
        // 896 is passed at byte 448; the next white space is at 449.
        {"letters and spaces", Words(1000), {450, 450, 100}},
        // 25 each: 832 with the 34th digit, 960 with the 39th; no white space to go back to.
        {"480 digits", std::string(480, '7'), {39, 39, 39, 39, 39, 39, 39, 39, 39, 39, 39, 39, 12}},
        // 2 each: 960 at byte 480, then walked back below it.
        {"one long word", std::string(600, 'x'), {480, 120}},
        // 960 is reached just before a white space: it stops there and takes the space along.
        {"white space at the hard limit", std::string(480, 'x') + " " + std::string(19, 'x'), {481, 19}},
        // Over 960 with the digit at 478: walking back from 479 drops that digit as well.
        {"digit over the hard limit", std::string(478, 'x') + "5" + std::string(21, 'x'), {478, 22}},
        // The hard limit is met inside the last word: back to the white space before it.
        {"short words then digits", std::string(440, 'a') + " " + std::string(100, '5'), {441, 39, 39, 22}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Chunk(c.text);
        auto messages = CutAll();
        EXPECT_EQ(Lengths(messages), c.lengths);
        ASSERT_FALSE(messages.empty());
        // Without markers the header spans exactly the message in source and output.
        int32_t first = static_cast<int32_t>(c.lengths[0]);
        if (messages.size() > 1) {
            EXPECT_EQ(messages[0].markers, (std::vector<Mk>{Header(0, first, 0, first)}));
        }
        EXPECT_EQ(messages.back().markers.size(), 1u);
        EXPECT_EQ(markers.head, nullptr);
    }
}

TEST_F(SegmenterTest, WordModeCutsWordByWord) {
    settings.readMode = kReadWord;
    // A rate tag (8 source bytes) before "Hello"; "world" 1 byte after it in the source.
    Chunk("  Hello world", 21);
    Mark(MK_RATE, 2, 5, 2, 8);
    Mark(MK_WORD, 2, 0, 10, 5);
    Mark(MK_WORD, 8, 0, 16, 5);
    auto messages = CutAll();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "  Hello");
    EXPECT_EQ(messages[1].text, " world");
    // V ends 5 output bytes behind the word marker's source start (a word's srcLen is not added).
    EXPECT_EQ(messages[0].markers,
              (std::vector<Mk>{Header(0, 15, 0, 7), At(MK_RATE, 2, 5, 2, 8), At(MK_WORD, 2, 0, 10, 5)}));
    EXPECT_EQ(messages[1].markers, (std::vector<Mk>{Header(15, 6, 7, 6), At(MK_WORD, 8, 0, 16, 5)}));
    EXPECT_EQ(messages[1].modes.readMode, kReadWord);
}

TEST_F(SegmenterTest, WordModeWithSpellingTakesOneSpelledWord) {
    settings.readMode = kReadWord;
    Chunk("'?J 'bi 'Di 'i: ");
    Mark(MK_SPELL, 0, 1);
    Mark(MK_WORD, 0);
    Mark(MK_WORD, 8);
    auto messages = CutAll();
    EXPECT_EQ(Lengths(messages), (std::vector<size_t>{8, 8}));
    EXPECT_EQ(messages[0].modes, (Modes{0, 1, 0, kReadWord}));
}

TEST_F(SegmenterTest, SpellModeCutsCharacterByCharacter) {
    settings.readMode = kReadSpell;
    Chunk("Hi");
    auto messages = CutAll();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "H");
    EXPECT_EQ(messages[1].text, "i");
    EXPECT_EQ(messages[0].markers, (std::vector<Mk>{Header(0, 1, 0, 1)}));
    EXPECT_EQ(messages[1].markers, (std::vector<Mk>{Header(1, 1, 1, 1)}));
}

TEST_F(SegmenterTest, SpellModeTakesASpellModeStretchWhole) {
    settings.readMode = kReadSpell;
    Chunk("ab cd ef", 12);
    Mark(MK_SPELLMODE, 0, 1, 0, 2);
    Mark(MK_SPELLMODE, 5, 0, 7, 2);
    auto messages = CutAll();
    // The stretch, then one character at a time with the leading white space.
    EXPECT_EQ(Lengths(messages), (std::vector<size_t>{5, 2, 1}));
    ASSERT_EQ(messages.size(), 3u);
    // The cut at the closing marker is inside the stretch: closed here, reopened for the rest.
    EXPECT_EQ(messages[0].markers,
              (std::vector<Mk>{Header(0, 7, 0, 5), At(MK_SPELLMODE, 0, 1, 0, 2), At(MK_SPELLMODE, 5, 0, 7)}));
    EXPECT_EQ(messages[0].modes.spellMode, 1);
    EXPECT_EQ(messages[1].markers,
              (std::vector<Mk>{Header(7, 4, 5, 2), At(MK_SPELLMODE, 5, 1, 7), At(MK_SPELLMODE, 5, 0, 7, 2)}));
    EXPECT_EQ(messages[1].modes, (Modes{0, 0, 0, kReadSpell}));
}

TEST_F(SegmenterTest, ResetMarkerIsAMessageOfItsOwn) {
    settings.readMode = kReadTerminator;
    // "Hello there" ESC \RST\ (6 source bytes), padded to the marker's position.
    Chunk("Hello there ", 18);
    Mark(MK_RST, 11, 0, 11, 6);
    auto messages = CutAll();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "Hello there");
    EXPECT_EQ(messages[0].markers, (std::vector<Mk>{Header(0, 11, 0, 11)}));
    EXPECT_EQ(messages[0].modes.readMode, kReadTerminator);
    EXPECT_EQ(messages[1].text, "");
    EXPECT_EQ(messages[1].markers, (std::vector<Mk>{At(MK_RST, 11, 0, 11, 6)}));
    EXPECT_EQ(messages[1].modes.readMode, kReadSentence);
    // The head moved behind the reset tag.
    EXPECT_EQ(messages[2].text, " ");
    EXPECT_EQ(messages[2].markers, (std::vector<Mk>{Header(17, 1, 11, 1)}));
}

TEST_F(SegmenterTest, StopMessageTakesTheModesBeforeItAndRestatesThem) {
    Chunk("ab", 5);
    Mark(MK_SPELL, 0, 1);
    Mark(MK_PRON, 0, 1);
    Mark(MK_BEEP, 0, 7, 0, 3);
    auto messages = CutAll();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "");
    EXPECT_EQ(messages[0].markers, (std::vector<Mk>{At(MK_SPELL, 0, 1), At(MK_PRON, 0, 1), At(MK_BEEP, 0, 7, 0, 3)}));
    EXPECT_EQ(messages[0].modes, (Modes{0, 1, 1, kReadSentence}));
    // Restated behind the head, the last inserted first.
    EXPECT_EQ(messages[1].markers, (std::vector<Mk>{Header(3, 2, 0, 2), At(MK_PRON, 0, 1, 3), At(MK_SPELL, 0, 1, 3)}));
}

TEST_F(SegmenterTest, OnlyBoundaryKindsEndAMessage) {
    struct Case {
        int32_t kind;
        std::vector<size_t> lengths;
    } cases[] = {
        {MK_RATE, {11}},      {MK_PIT, {11}},      {MK_VOL, {11}},      {MK_PAU, {11}},       {MK_MRK, {11}},
        {MK_WORD, {11}},      {MK_QUOTE, {11}},    {MK_POS, {11}},      {MK_P, {11}},         {MK_PRON, {11}},
        {MK_S, {6, 5}},       {MK_SPK, {6, 5}},    {MK_WAIT, {6, 5}},   {MK_CHR, {6, 5}},     {MK_READMODE, {6, 5}},
        {MK_MODE, {6, 0, 5}}, {MK_RST, {6, 0, 5}}, {MK_ART, {6, 0, 5}}, {MK_BEEP, {6, 0, 5}}, {MK_TONE, {6, 0, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Chunk("Hello world");
        Mark(c.kind, 6, c.kind == MK_READMODE ? kReadSentence : 0);
        EXPECT_EQ(Lengths(CutAll()), c.lengths);
    }
}

TEST_F(SegmenterTest, ReadModeMarkerCutsAndTakesEffectInTheNextMessage) {
    Chunk("Hello world again");
    Mark(MK_READMODE, 5, kReadWord);
    auto messages = CutAll();
    EXPECT_EQ(Lengths(messages), (std::vector<size_t>{5, 6, 6}));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].modes.readMode, kReadSentence);
    EXPECT_EQ(messages[1].modes.readMode, kReadWord);
}

TEST_F(SegmenterTest, CutInsideSpellOnRegionRestatesSpelling) {
    Chunk(Words(600), 612);
    Mark(MK_SPELL, 0, 1, 0, 11);
    Mark(MK_SPELL, 500, 0, 100, 12);
    auto messages = CutAll();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text.size(), 450u);
    // 90 spaces, one per spelled character, in the message: 90 source bytes after the tag.
    EXPECT_EQ(messages[0].markers, (std::vector<Mk>{Header(0, 90, 0, 450), At(MK_SPELL, 0, 1, 0, 11)}));
    EXPECT_EQ(messages[0].modes.spellOn, 1);
    EXPECT_EQ(messages[1].markers,
              (std::vector<Mk>{Header(90, 522, 450, 150), At(MK_SPELL, 450, 1, 90), At(MK_SPELL, 500, 0, 100, 12)}));
    EXPECT_EQ(messages[1].modes.spellOn, 0);
}

TEST_F(SegmenterTest, HeaderSourceLength) {
    std::string sentence = Words(500);
    sentence[3] = '\t';  // white space, but not one of the spaces that spelling adds
    sentence[430] = ',';
    sentence[431] = ' ';
    struct Case {
        const char *name;
        Mk mark;
        int32_t srcLen;
    } cases[] = {
        // A tag's source length counts; 422 output bytes follow it.
        {"tag last", At(MK_RATE, 10, 5, 10, 8), 18 + 422},
        // A word's does not: its start plus the 5 bytes to the cut.
        {"word last", At(MK_WORD, 427, 0, 500, 3), 505},
        // The next marker lies at the cut: V ends at its source start.
        {"marker at the cut", At(MK_S, 432, 5, 600, 5), 600},
        // Spelled: the tag's start plus one source byte per space up to the cut.
        {"spelling on", At(MK_SPELL, 0, 1, 0, 11), 87},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Chunk(sentence, 700);
        Mark(c.mark.kind, c.mark.outStart - kOut, c.mark.value, c.mark.srcStart - kSrc, c.mark.srcLen);
        auto messages = CutAll();
        ASSERT_EQ(messages.size(), 2u);
        ASSERT_EQ(messages[0].text.size(), 432u);
        EXPECT_EQ(messages[0].markers[0], Header(0, c.srcLen, 0, 432));
        EXPECT_EQ(messages[1].markers[0], Header(c.srcLen, 700 - c.srcLen, 432, 68));
    }
}

TEST_F(SegmenterTest, BudgetInsideSpellModeStretches) {
    std::string letters(1000, 'a');
    std::string withComma = letters;
    withComma[500] = ',';  // below 832: not looked at
    withComma[501] = ' ';
    withComma[850] = ',';
    withComma[851] = ' ';
    std::string withOpen = letters, withClose = letters;
    withOpen[900] = '[';
    withClose[900] = ']';
    std::string spaced;
    while (spaced.size() < 1200) spaced += "abc ";
    struct Case {
        const char *name;
        std::string text;
        int32_t stretchFrom, stretchTo;  // -1: open to the end
        size_t length;
        int32_t spellMode;  // in force at the cut
    } cases[] = {
        // Every byte counts 1: no break and no white space, so the hard limit itself.
        {"one long token", letters, 0, -1, 960, 1},
        {"comma and space", withComma, 0, -1, 852, 1},
        // 896 is reached at byte 895, which is white space.
        {"spaced letters", spaced, 0, -1, 896, 1},
        {"closing bracket", withClose, 0, -1, 901, 1},
        // An opening bracket sends the byte before it to the next message as well.
        {"opening bracket", withOpen, 0, -1, 899, 1},
        // 200 letters outside weigh 400: the stretch may hold 560 more.
        {"stretch after text", letters, 200, -1, 760, 1},
        // A closed stretch of 100 counts 100; the rest is weighed as usual.
        {"text after a stretch", letters, 0, 100, 530, 0},
        // A stretch of 900 passes the break limit and counts 900: 30 letters more reach 960.
        {"text after a long stretch", letters, 0, 900, 930, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Chunk(c.text);
        Mark(MK_SPELLMODE, c.stretchFrom, 1);
        if (c.stretchTo >= 0) Mark(MK_SPELLMODE, c.stretchTo, 0);
        auto messages = CutAll();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[0].text.size(), c.length);
        EXPECT_EQ(messages[0].modes.spellMode, c.spellMode);
        int32_t cut = static_cast<int32_t>(c.length);
        if (c.spellMode) {
            // Closed at the end of this message, reopened at the front of the next.
            EXPECT_EQ(messages[0].markers.back(), At(MK_SPELLMODE, cut, 0));
            ASSERT_GE(messages[1].markers.size(), 2u);
            EXPECT_EQ(messages[1].markers[1], At(MK_SPELLMODE, cut, 1));
        } else {
            // Nothing to close: the stretch's own closing marker is the message's last.
            EXPECT_EQ(messages[0].markers.back(), At(MK_SPELLMODE, c.stretchTo, 0));
            EXPECT_EQ(messages[1].markers.size(), 1u);
        }
    }
}

TEST_F(SegmenterTest, LongChunkPositionsStayExact) {
    // Far beyond 16-bit lengths, as spelled regions can make a chunk.
    Chunk(Words(100000));
    auto messages = CutAll();
    ASSERT_GT(messages.size(), 200u);
    EXPECT_EQ(messages[0].text.size(), 450u);
    int32_t offset = 0;
    for (const Message &m : messages) {
        ASSERT_GT(m.text.size(), 0u);
        ASSERT_LE(m.text.size(), 460u);
        ASSERT_EQ(m.markers.size(), 1u);
        ASSERT_EQ(m.markers[0].outStart, kOut + offset);
        ASSERT_EQ(m.markers[0].srcStart, kSrc + offset);
        offset += static_cast<int32_t>(m.text.size());
    }
    EXPECT_EQ(offset, 100000);
}

TEST_F(SegmenterTest, PiecesBetweenEmptyStretchesGoUnweighed) {
    // Past 832, a one-byte piece between two spell-mode stretches is accepted without weight.
    // Weighed, the 70 pieces would reach 960 at the 60th.
    Chunk(std::string(420, 'a') + std::string(70, 'b'));
    for (int32_t at = 420; at < 490; ++at) {
        Mark(MK_SPELLMODE, at, 1);
        Mark(MK_SPELLMODE, at, 0);
    }
    EXPECT_EQ(Lengths(CutAll()), (std::vector<size_t>{490}));
}

TEST_F(SegmenterTest, DenseMessagesAreCutToFitTheBuffer) {
    std::string stretches = std::string(420, 'a') + std::string(3000, 'b');
    stretches[1000] = ' ';
    std::string euros = "Packed " + std::string(480, '\x80') + " total.";
    std::string tags(700, 'q');
    struct Case {
        const char *name;
        std::string text;
        int32_t markFrom, markTo, kind;  // a pair of markers of this kind at every position
    } cases[] = {
        // Unweighed pieces and two in-band sequences at every byte.
        {"empty stretches", stretches, 420, 3420, MK_SPELLMODE},
        // Weighed 2 each, but each becomes "EUR".
        {"euro signs", euros, 0, 0, 0},
        // Quote marks: an in-band sequence each, no weight at all.
        {"quote tags", tags, 0, 700, MK_QUOTE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Chunk(c.text);
        for (int32_t at = c.markFrom; at < c.markTo; ++at) {
            Mark(c.kind, at, 1);
            Mark(c.kind, at, 0);
        }
        auto messages = CutAll();
        std::string delivered;
        for (const Message &m : messages) {
            EXPECT_GT(m.text.size(), 0u);
            EXPECT_TRUE(m.encodesWhole) << "message of " << m.text.size();
            delivered += m.text;
        }
        EXPECT_EQ(delivered, c.text);
    }
}

TEST_F(SegmenterTest, EveryCallMakesProgress) {
    struct Case {
        const char *name;
        int32_t readMode;
        std::string text;
        std::vector<std::pair<int32_t, int32_t>> marks;  // kind, position
        std::vector<size_t> lengths;
    } cases[] = {
        // Two word markers at the front would give an empty spelled word for ever.
        {"word markers together", kReadWord, "ab cd", {{MK_SPELL, 0}, {MK_WORD, 0}, {MK_WORD, 0}}, {2, 3}},
        // A marker past the text ends as a message without text.
        {"marker past the text", kReadSentence, "ab", {{MK_MRK, 2}}, {2, 0}},
        {"markers past the text", kReadSentence, "ab", {{MK_SPELL, 1}, {MK_MRK, 2}, {MK_PAU, 3}}, {2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.readMode = c.readMode;
        Chunk(c.text);
        for (auto &mark : c.marks) Mark(mark.first, mark.second, mark.first == MK_SPELL);
        EXPECT_EQ(Lengths(CutAll(10)), c.lengths);
    }
}

// Blanks under a marker of a mode-changing or boundary kind at every position: every message's
// leading white space carries the markers of the whole rest. The walk over them kept from one
// message to the next, also across cuts that fail and change nothing, gives the plain walk's
// messages and modes in every read mode.
TEST_F(SegmenterTest, KeptWhiteSpaceWalkGivesThePlainWalksMessages) {
    const std::pair<int32_t, uint32_t> kMarks[] = {
        {MK_SPK, 4},
        {MK_SPELLMODE, 1},
        {MK_READMODE, kReadSpell},
        {MK_SPELL, 1},
        {MK_PRON, 1},
        {MK_SPELLMODE, 0},
        {MK_READMODE, kReadWord},
        {MK_SPELL, 0},
        {MK_RST, 0},
        {MK_READMODE, kReadSentence},
        {MK_WORD, 0},
        {MK_SPELLMODE, 1},
        {MK_S, 2},
    };
    constexpr int kCount = sizeof kMarks / sizeof kMarks[0];
    for (int32_t readMode : {kReadSpell, kReadWord, kReadSentence, kReadTerminator})
        for (int stride : {1, 3, 5, -5}) {
            SCOPED_TRACE(testing::Message() << "read mode " << readMode << ", stride " << stride);
            auto cut = [&](WhiteWalkMemo *memo, bool failing) {
                settings = ReadSettings{0, 0, 0, readMode, 0xfff9};
                Chunk(std::string(300, ' ') + "end");
                for (int i = 0; i < 300; ++i) {
                    const auto &mark = kMarks[(i * stride % kCount + kCount) % kCount];
                    Mark(mark.first, i, mark.second);
                    if (i % 7 == 0) Mark(MK_PAU, i, 5);
                }
                // With a negative stride, a last read mode on the white space holds for the messages
                // before it.
                if (stride < 0) Mark(MK_READMODE, 300, static_cast<uint32_t>(readMode));
                return CutAll(100000, memo, failing);
            };
            std::vector<Message> plain = cut(nullptr, false);
            WhiteWalkMemo memo{};
            std::vector<Message> kept = cut(&memo, false);
            memo = WhiteWalkMemo{};
            std::vector<Message> keptFailing = cut(&memo, true);
            ASSERT_EQ(kept.size(), plain.size());
            ASSERT_EQ(keptFailing.size(), plain.size());
            for (size_t i = 0; i < plain.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "message " << i);
                for (const std::vector<Message> *other : {&kept, &keptFailing}) {
                    EXPECT_EQ((*other)[i].text, plain[i].text);
                    EXPECT_EQ((*other)[i].markers, plain[i].markers);
                    EXPECT_EQ((*other)[i].modes, plain[i].modes);
                }
            }
        }
}

// Markers every few bytes over many messages, each look-ahead reaching past its bound: the run
// of markers past the bound that one message's walk keeps for the next gives the same messages
// as walking it again, with a position that goes back and a marker of a boundary kind, a stop
// kind, a spell-mode stretch or a read mode at many distances ahead.
TEST_F(SegmenterTest, KeptRunPastTheBoundGivesThePlainWalksMessages) {
    std::string words;
    while (words.size() < 6000) words += "go and then we say it ";
    for (int32_t kind : {MK_S, MK_BEEP, MK_SPELLMODE, MK_READMODE})
        for (int back : {-1, 700, 1501, 2600, 4000})
            for (int late : {-1, 900, 2003, 3100})
                for (int depth : {1, 40, 600}) {
                    SCOPED_TRACE(testing::Message()
                                 << "back at " << back << " by " << depth << ", kind " << kind << " at " << late);
                    auto cut = [&](WhiteWalkMemo *memo) {
                        settings = ReadSettings{0, 0, 0, kReadSentence, 0xfff9};
                        Chunk(words);
                        for (int i = 1; i < static_cast<int>(words.size()); i += 3) {
                            Mark(i % 2 ? MK_WORD : MK_RATE, i, 5);
                            if (back >= i && back < i + 3) Mark(MK_PIT, i - depth, 3);
                            if (late >= i && late < i + 3) Mark(kind, i, kind == MK_READMODE ? kReadSentence : 1);
                            if (kind == MK_SPELLMODE && late + 40 >= i && late + 40 < i + 3) Mark(kind, i, 0);
                        }
                        return CutAll(100000, memo);
                    };
                    std::vector<Message> plain = cut(nullptr);
                    WhiteWalkMemo memo{};
                    std::vector<Message> kept = cut(&memo);
                    ASSERT_EQ(kept.size(), plain.size());
                    for (size_t i = 0; i < plain.size(); ++i) {
                        SCOPED_TRACE(testing::Message() << "message " << i);
                        EXPECT_EQ(kept[i].text, plain[i].text);
                        EXPECT_EQ(kept[i].markers, plain[i].markers);
                        EXPECT_EQ(kept[i].modes, plain[i].modes);
                    }
                }
}

TEST_F(SegmenterTest, AllocationFailureChangesNoListAndLeaksNothing) {
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::pair<int32_t, uint32_t>> marks;  // kind and value, all at the front
    } cases[] = {
        // V, the closing marker and three restated modes.
        {"cut in a spelled stretch", std::string(1000, 'a'), {{MK_SPELL, 1}, {MK_PRON, 1}, {MK_SPELLMODE, 1}}},
        {"stop message", "ab", {{MK_SPELL, 1}, {MK_PRON, 1}, {MK_TONE, 3}}},
    };
    for (const Case &c : cases)
        for (bool sticky : {false, true})
            for (long n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << c.name << " n=" << n << " sticky=" << sticky);
                TestHost local;
                ResourceTable localTable{};
                for (int i = 0; i < TPP_TABLE_SIZE; ++i) {
                    localTable.callbacks[i] = local.callbacks[i];
                    localTable.userData[i] = local.userData[i];
                }
                MarkerList list{};
                AppendMarker(list, localTable, MK_CHUNK, kSrc, 1000, kOut, 1000, 0);
                for (auto &mark : c.marks) AppendMarker(list, localTable, mark.first, kSrc, 0, kOut, 0, mark.second);
                std::vector<Mk> before = Copy(list.head);
                local.FailAllocationAt(local.Allocations() + n, sticky);
                ReadSettings modes{0, 0, 0, kReadSentence, 0xfff9};
                MessageCut cut = CutMessage(modes, c.text.c_str(), static_cast<uint32_t>(c.text.size()), list,
                                            localTable);
                MarkerList &message = cut.markers;
                if (local.FailureReached()) {
                    EXPECT_EQ(cut.result, kOutputFailed);
                    EXPECT_EQ(cut.length, 0u);
                    EXPECT_EQ(message.head, nullptr);
                    EXPECT_EQ(Copy(list.head), before);
                } else {
                    EXPECT_EQ(cut.result, kOutputDone);
                    EXPECT_NE(message.head, nullptr);
                }
                FreeMarkerList(message, localTable);
                FreeMarkerList(list, localTable);
                EXPECT_EQ(local.LiveBlocks(), 0u);
                if (!local.FailureReached()) break;
            }
}

}  // namespace
