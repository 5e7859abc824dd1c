// Unit tests of the output encoding: code page 437, expansions, in-band sequences, limits, fitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output/encoding.h"
#include "output/tests/output_fixture.h"

namespace {

// A marker as the tests write it: at is its position in the message text.
struct Mark {
    int32_t kind;
    uint32_t value;
    uint32_t at;
    const char *name = nullptr;  // MK_MODE
};

constexpr int32_t kOrigin = 7000;  // markers carry absolute positions
constexpr uint16_t kCapacity = TPP_MESSAGE_BUFFER_SIZE;

const std::string kSpellMode = "\x20\x11/\x20";
const std::string kSpelling = "\x20\x0FS\x20";
const std::string kAddress = "\x20\x0F"
                             "A\x20";

bool InBand(int32_t kind) {
    return kind == MK_SPELLMODE || kind == MK_QUOTE || kind == MK_POS || kind == MK_P || kind == MK_SPELL ||
           kind == MK_PRON;
}

class EncodingTest : public OutputTest {
protected:
    // The marker list alone, for measuring pending text longer than a buffer.
    void BuildMarkers(const std::vector<Mark> &marks) {
        FreeMarkerList(markers, table);
        for (const Mark &m : marks) {
            ASSERT_EQ(AppendMarker(markers, table, m.kind, 3 * static_cast<int32_t>(m.at), 1,
                                   kOrigin + static_cast<int32_t>(m.at), 0, m.value),
                      0);
            if (m.name) {
                auto *copy = static_cast<char *>(Allocate(table, static_cast<uint32_t>(std::strlen(m.name) + 1)));
                ASSERT_NE(copy, nullptr);
                std::strcpy(copy, m.name);
                markers.tail->modeName = copy;
            }
        }
    }

    // Sets the message up as retrieval does: its text in buffer 0, its markers counted per
    // position in buffer 1 (zero elsewhere), bytes beyond the text left as garbage.
    void Load(const std::string &message, const std::vector<Mark> &marks, uint16_t capacity = kCapacity) {
        ASSERT_LT(message.size(), kCapacity);
        BuildMarkers(marks);
        text.assign(kCapacity, 0xEE);
        counts.assign(kCapacity, 0);
        std::memcpy(text.data(), message.data(), message.size());
        for (const Mark &m : marks) ++counts[m.at];
        frame = MessageFrame{{text.data(), counts.data()}, 2, capacity, 1, static_cast<uint16_t>(message.size())};
    }

    // Both passes, as retrieval runs them for a message with text.
    void Encode() {
        mapped = MapCharacters(frame, markers.head);
        coded = InsertControlCodes(frame, markers.head);
    }

    std::string Text() const { return std::string(text.begin(), text.begin() + frame.last); }
    std::vector<uint8_t> Counts() const { return std::vector<uint8_t>(counts.begin(), counts.begin() + frame.last); }
    std::vector<int32_t> Positions() const {
        std::vector<int32_t> positions;
        for (const Marker *m = markers.head; m; m = m->next) positions.push_back(m->outStart - kOrigin);
        return positions;
    }

    std::vector<uint8_t> text, counts;
    MessageFrame frame{};
    int mapped = 0, coded = 0;
};

#define EXPECT_BYTES(actual, expected) EXPECT_EQ(Visible(actual), Visible(expected))
#define ASSERT_BYTES(actual, expected) ASSERT_EQ(Visible(actual), Visible(expected))

TEST_F(EncodingTest, CharactersOutsideSpellMode) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Stra\xDF"
         "e",
         "Strasse"},
        {"\x80"
         "5",
         "EUR5"},
        {"\xDF\x80\xDF", "ssEURss"},
        {"\xC7", "\x80"},
        {"\xE9", "\x82"},
        {"\xB0", " "},
        {"\xB1\xB5\xF7\xB2", "    "},
        {"a\tb\nc\rd\x01"
         "e",
         "a b c d e"},
        {"\x0D\x0E\x1F", " \x0E\x1F"},          // blanking stops below 0x0E
        {"\xBB\xAB\xA7", "\xAF\xAE\x15"},       // kept up to 0xAF
        {"\xC0\x8A\x93x\x94\x9F", "AS\"x\"Y"},  // plain approximations
        {"\xA3\xFC\xF1\xC4\xD6", "\x9C\x81\xA4\x8E\x99"},
        {"Hello, World! 0123 ~{}", "Hello, World! 0123 ~{}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Visible(c.in));
        Load(c.in, {{MK_CHUNK, 0, 0}});
        Encode();
        EXPECT_EQ(mapped, 0);
        EXPECT_EQ(coded, 0);
        EXPECT_BYTES(Text(), c.out);
        EXPECT_EQ(EncodedLength(c.in.data(), static_cast<uint32_t>(c.in.size()), markers.head), c.out.size());
    }
}

TEST_F(EncodingTest, SpellModeStretchesAreMappedOnly) {
    // s a y _ S t r a ß e TAB € _ n o w _ ß
    const std::string in = "say Stra\xDF"
                           "e\t\x80 now \xDF";
    const std::string inside = "Stra\xE1"
                               "e\t\x80";
    struct Case {
        uint32_t mode;
        std::string sequence;
    } cases[] = {
        {1, kSpellMode},
        {2, "\x20\x11/+\x20"},
        {3, "\x11/~"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Load(in, {{MK_CHUNK, 0, 0}, {MK_SPELLMODE, c.mode, 4}, {MK_SPELLMODE, 0, 12}});
        Encode();
        EXPECT_BYTES(Text(), "say " + c.sequence + inside + c.sequence + " now ss");
        EXPECT_EQ(EncodedLength(in.data(), static_cast<uint32_t>(in.size()), markers.head), frame.last);
    }
}

TEST_F(EncodingTest, SequencesStandBeforeTheirCharacter) {
    struct Case {
        const char *name;
        std::vector<Mark> marks;
        std::string out;
    } cases[] = {
        {"quote",
         {{MK_QUOTE, 0, 1}},
         "a\x20\x11\"\x20"
         "bcdef"},
        {"part of speech",
         {{MK_POS, 'N', 1}},
         "a\x20\x11@N\x20"
         "bcdef"},
        {"P",
         {{MK_P, 3, 1}},
         "a\x20\x11P3\x20"
         "bcdef"},
        {"two at one position keep their order",
         {{MK_QUOTE, 0, 2}, {MK_P, 9, 2}},
         "ab\x20\x11\"\x20\x20\x11P9\x20"
         "cdef"},
        {"spelling then address",
         {{MK_SPELL, 1, 1}, {MK_PRON, 1, 3}},
         "a" + kSpelling + "bc" + "def" + kSpelling + kAddress},
        {"address then spelling",
         {{MK_PRON, 1, 1}, {MK_SPELL, 1, 3}},
         "a" + kAddress + "bc" + kAddress + kSpelling + "def" + kSpelling},
        {"spelling on and off", {{MK_SPELL, 1, 1}, {MK_SPELL, 0, 3}}, "a" + kSpelling + "bc" + kSpelling + "def"},
        // Address pronunciation left on is switched off at the end, spelling or not.
        {"address alone", {{MK_PRON, 1, 1}}, "a" + kAddress + "bcdef" + kAddress},
        {"address on and off while spelling",
         {{MK_SPELL, 1, 1}, {MK_PRON, 1, 2}, {MK_PRON, 0, 3}},
         "a" + kSpelling + "bcdef" + kSpelling},
        {"spelling on and off while address",
         {{MK_PRON, 1, 1}, {MK_SPELL, 1, 2}, {MK_SPELL, 0, 3}},
         "a" + kAddress + "b" + kAddress + kSpelling + "c" + kSpelling + kAddress + "def" + kAddress},
        // The segmenter closes a stretch cut at the message end with a marker standing there.
        {"stretch closed at the end",
         {{MK_SPELLMODE, 2, 0}, {MK_SPELLMODE, 0, 6}},
         "\x20\x11/+\x20"
         "abcdef\x20\x11/+\x20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Mark> marks = {{MK_CHUNK, 0, 0}};
        marks.insert(marks.end(), c.marks.begin(), c.marks.end());
        Load("abcdef", marks);
        Encode();
        EXPECT_EQ(coded, 0);
        EXPECT_BYTES(Text(), c.out);
        EXPECT_EQ(EncodedLength("abcdef", 6, markers.head), c.out.size());
    }
}

TEST_F(EncodingTest, MessagesWithoutText) {
    struct Case {
        const char *name;
        std::vector<Mark> marks;
        uint16_t capacity;
        int result;
        std::string out;
    } cases[] = {
        {"mode switch", {{MK_SPELL, 1, 0}, {MK_MODE, 0, 0, "french"}}, kCapacity, 0, "french"},
        {"articulation F", {{MK_ART, 'F', 0}}, kCapacity, 0, "AF"},
        {"articulation p", {{MK_ART, 'p', 0}, {MK_MODE, 0, 0, "german"}}, kCapacity, 0, "Ap"},
        {"no mode or articulation", {{MK_QUOTE, 0, 0}, {MK_RATE, 5, 0}}, kCapacity, 0, ""},
        {"empty mode name", {{MK_MODE, 0, 0, ""}}, kCapacity, -1, ""},
        {"name just below the capacity", {{MK_MODE, 0, 0, "french"}}, 7, 0, "french"},
        {"name as long as the capacity", {{MK_MODE, 0, 0, "french"}}, 6, -1, ""},
        {"articulation in capacity 3", {{MK_ART, 'F', 0}}, 3, 0, "AF"},
        {"articulation in capacity 2", {{MK_ART, 'F', 0}}, 2, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Load("", c.marks, c.capacity);
        counts.assign(kCapacity, 0xCC);  // the leftovers of an ended text come without a recount
        EXPECT_EQ(MapCharacters(frame, markers.head), 0);
        EXPECT_EQ(InsertControlCodes(frame, markers.head), c.result);
        EXPECT_EQ(Text(), c.out);
        EXPECT_EQ(Counts(), std::vector<uint8_t>(c.out.size(), 0));
    }
}

TEST_F(EncodingTest, MarkersAndCountsFollowTheirCharacters) {
    // a € b _ ß c, with a quote and a rate on the €, a part of speech and a bookmark on the ß.
    Load("a\x80"
         "b \xDF"
         "c",
         {{MK_CHUNK, 0, 0},
          {MK_QUOTE, 0, 1},
          {MK_RATE, 5, 1},
          {MK_WORD, 0, 2},
          {MK_POS, 'N', 4},
          {MK_MRK, 7, 4},
          {MK_PAU, 9, 5}});
    Encode();
    const std::string quote = "\x20\x11\"\x20", pos = "\x20\x11@N\x20";
    EXPECT_BYTES(Text(), "a" + quote + "EUR" + "b " + pos + "ssc");
    // Markers that stay markers stand at their characters; those that became sequences keep
    // the place the character pass gave them.
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 1, 5, 8, 6, 15, 17}));
    std::vector<uint8_t> expected(Text().size(), 0);
    expected[0] = 1, expected[5] = 2, expected[8] = 1, expected[15] = 2, expected[17] = 1;
    EXPECT_EQ(Counts(), expected);
}

TEST_F(EncodingTest, InsertionsReachingTheCapacityAreRefused) {
    struct Case {
        const char *name;
        std::string in;
        std::vector<Mark> marks;
        int mapped, coded;
        std::string out;
    } cases[] = {
        {"euro to 1279", std::string(1276, 'a') + "\x80", {}, 0, 0, std::string(1276, 'a') + "EUR"},
        {"euro to 1280", std::string(1277, 'a') + "\x80", {}, -1, 0, std::string(1277, 'a') + "E"},
        {"later expansions after a refusal",
         std::string(1276, 'a') + "\x80\xDF\xE9",
         {{MK_RATE, 5, 1278}},
         -1,
         0,
         std::string(1276, 'a') + "Es\x82"},
        {"quote to 1279", std::string(1275, 'a'), {{MK_QUOTE, 0, 0}}, 0, 0, "\x20\x11\"\x20" + std::string(1275, 'a')},
        {"quote to 1280", std::string(1276, 'a'), {{MK_QUOTE, 0, 0}}, 0, -1, std::string(1276, 'a')},
        {"closing to 1279",
         std::string(1271, 'a'),
         {{MK_SPELL, 1, 0}},
         0,
         0,
         kSpelling + std::string(1271, 'a') + kSpelling},
        {"closing to 1280", std::string(1272, 'a'), {{MK_SPELL, 1, 0}}, 0, -1, kSpelling + std::string(1272, 'a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Mark> marks = {{MK_CHUNK, 0, 0}};
        marks.insert(marks.end(), c.marks.begin(), c.marks.end());
        Load(c.in, marks);
        Encode();
        EXPECT_EQ(mapped, c.mapped);
        EXPECT_EQ(coded, c.coded);
        EXPECT_LT(frame.last, kCapacity);
        // Nothing of the text is lost: what did not fit is an expansion or a sequence.
        EXPECT_EQ(Text(), c.out);
        for (const Marker *m = markers.head; m; m = m->next)
            if (m->kind == MK_RATE) {
                EXPECT_EQ(text[m->outStart - kOrigin], 0x82) << "the rate stays on the é";
            }
    }
}

// Dense spell-mode toggles and rates at random places, some at the end of the text, in messages
// whose sequences come near the capacity or past it: each toggle puts its sequence before its
// character until one would bring the text to the capacity, after which none is inserted; rates
// and counts stay with their characters.
TEST_F(EncodingTest, DenseTogglesUpToTheCapacity) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const uint32_t length = 1 + random() % 900;
        std::string in;
        for (uint32_t i = 0; i < length; ++i) in += static_cast<char>('a' + random() % 26);
        std::vector<Mark> marks = {{MK_CHUNK, 0, 0}};
        uint32_t at = 0;
        for (uint32_t n = random() % 260; n > 0 && at <= length; --n) {
            marks.push_back({random() % 3 ? MK_SPELLMODE : MK_RATE, static_cast<uint32_t>(random() % 4), at});
            if (random() % 3) at += random() % 6;
        }
        Load(in, marks);
        Encode();

        // The model: the old text with each toggle's sequence in front of its character.
        std::string expected;
        bool refused = false;
        uint32_t spellMode = 0;
        size_t next = 1;
        std::vector<size_t> ratePositions;
        for (uint32_t p = 0; p <= length; ++p) {
            for (; next < marks.size() && marks[next].at == p; ++next) {
                if (marks[next].kind == MK_RATE) {
                    ratePositions.push_back(expected.size());
                    continue;
                }
                if (marks[next].value != 0) spellMode = marks[next].value;
                std::string sequence = spellMode == 2 ? "\x20\x11/+\x20" : spellMode == 3 ? "\x11/~" : kSpellMode;
                if (refused || expected.size() + (length - p) + sequence.size() >= kCapacity) {
                    refused = true;
                    continue;
                }
                expected += sequence;
            }
            if (p < length) expected += in[p];
        }
        EXPECT_EQ(mapped, 0);
        EXPECT_EQ(coded, refused ? -1 : 0);
        ASSERT_BYTES(Text(), expected);
        // Each rate stands where its character went; the counts say where every marker stands.
        size_t rate = 0;
        for (const Marker *m = markers.head; m; m = m->next)
            if (m->kind == MK_RATE) {
                ASSERT_LT(rate, ratePositions.size());
                EXPECT_EQ(m->outStart - kOrigin, static_cast<int32_t>(ratePositions[rate++]));
            }
        uint32_t counted = 0;
        for (uint8_t c : Counts()) counted += c;
        uint32_t atEnd = 0;
        for (const Mark &m : marks) atEnd += m.at == length;
        EXPECT_EQ(counted, marks.size() - atEnd);
    }
}

// The message a segmenter cut at length makes: the markers before it, and the marker that
// closes a spell-mode stretch still open there.
std::vector<Mark> CutAt(const std::vector<Mark> &marks, uint32_t length) {
    std::vector<Mark> cut;
    bool open = false;
    for (const Mark &m : marks)
        if (m.at < length) {
            cut.push_back(m);
            if (m.kind == MK_SPELLMODE) open = !open;
        }
    if (open) cut.push_back({MK_SPELLMODE, 0, length});
    return cut;
}

TEST_F(EncodingTest, FittingLengthKeepsEveryByte) {
    // 480 euro signs become 1440 bytes: three messages, nothing cut away.
    std::string pending(480, '\x80');
    std::string delivered;
    for (uint32_t readPos = 0; readPos < pending.size();) {
        BuildMarkers({{MK_CHUNK, 0, 0}});
        uint32_t length = FittingLength(pending.data() + readPos, static_cast<uint32_t>(pending.size() - readPos),
                                        markers.head, kCapacity);
        ASSERT_GT(length, 0u);
        Load(pending.substr(readPos, length), {{MK_CHUNK, 0, 0}});
        Encode();
        ASSERT_EQ(mapped, 0);
        delivered += Text();
        readPos += length;
    }
    EXPECT_EQ(delivered.size(), 1440u);
    EXPECT_EQ(delivered, [] {
        std::string s;
        for (int i = 0; i < 480; ++i) s += "EUR";
        return s;
    }());

    // A stretch open at the cut gets its closing sequence: 4 + 1271 + 4 bytes.
    std::string spelled(1300, 'a');
    std::vector<Mark> marks = {{MK_CHUNK, 0, 0}, {MK_SPELLMODE, 1, 0}};
    BuildMarkers(marks);
    uint32_t length = FittingLength(spelled.data(), 1300, markers.head, kCapacity);
    EXPECT_EQ(length, 1271u);
    Load(spelled.substr(0, length), CutAt(marks, length));
    Encode();
    EXPECT_EQ(coded, 0);
    EXPECT_BYTES(Text(), kSpellMode + std::string(1271, 'a') + kSpellMode);

    // Markers at and after the cut belong to the next message.
    BuildMarkers({{MK_CHUNK, 0, 0}, {MK_QUOTE, 0, 10}});
    EXPECT_EQ(FittingLength(std::string(20, 'a').data(), 20, markers.head, 14), 10u);
    EXPECT_EQ(FittingLength(std::string(20, 'a').data(), 20, markers.head, 100), 20u);
}

// The passes look at plain text eight bytes at a time: a byte that needs mapping, expanding or
// blanking is found at every place in and across those words, and the bound holds for it.
TEST_F(EncodingTest, EveryByteIsFoundWherever) {
    for (int b = 1; b < 256; ++b) {
        const std::string alone(1, static_cast<char>(b));
        Load(alone, {{MK_CHUNK, 0, 0}});
        Encode();
        const std::string encoded = Text();
        for (size_t k = 0; k <= 16; ++k) {
            SCOPED_TRACE(testing::Message() << "byte " << b << " at " << k);
            const std::string message = std::string(k, 'x') + alone + std::string(16 - k, 'x');
            Load(message, {{MK_CHUNK, 0, 0}});
            Encode();
            ASSERT_BYTES(Text(), std::string(k, 'x') + encoded + std::string(16 - k, 'x'));
            EXPECT_GE(EncodingBound(message.data(), static_cast<uint32_t>(message.size()), 0), frame.last);
        }
    }
}

// Random messages: the measure agrees with the passes, every cut up to the fitting length
// encodes without refusal, and buffer 1 and the markers stay with their characters.
TEST_F(EncodingTest, MeasureAgreesWithThePasses) {
    std::mt19937 random(20240611);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    const char pool[] = "ab \t\x80\xDF\xE9\xB0,";
    const int32_t kinds[] = {MK_SPELLMODE, MK_SPELLMODE, MK_QUOTE, MK_POS,  MK_P,  MK_SPELL,
                             MK_PRON,      MK_PRON,      MK_RATE,  MK_WORD, MK_MRK};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        uint32_t size = 1 + below(40);
        std::string message;
        for (uint32_t i = 0; i < size; ++i) message += pool[below(sizeof pool - 1)];
        std::vector<Mark> marks = {{MK_CHUNK, 0, 0}};
        for (uint32_t at = 0; at < size; ++at)
            for (uint32_t n = below(4) == 0 ? 1 + below(2) : 0; n > 0; --n) {
                int32_t kind = kinds[below(sizeof kinds / sizeof kinds[0])];
                uint32_t value = kind == MK_SPELLMODE ? below(4) : kind == MK_POS ? 'V' : below(10);
                // Markers that stay markers go on letters, so that their character is known.
                if (!InBand(kind) && message[at] != 'a' && message[at] != 'b') continue;
                marks.push_back({kind, value, at});
            }
        // A marker ahead of a sequence at its position stands at the sequence; put them behind.
        std::stable_sort(marks.begin() + 1, marks.end(), [](const Mark &x, const Mark &y) {
            return x.at != y.at ? x.at < y.at : InBand(x.kind) && !InBand(y.kind);
        });
        const uint16_t capacity = static_cast<uint16_t>(24 + below(40));

        BuildMarkers(marks);
        uint32_t fitting = FittingLength(message.data(), size, markers.head, capacity);
        ASSERT_LE(fitting, size);
        for (uint32_t length = 1; length <= fitting; ++length) {
            std::vector<Mark> cut = CutAt(marks, length);
            Load(message.substr(0, length), cut, capacity);
            uint32_t measured = EncodedLength(message.data(), length, markers.head);
            uint32_t inBand = 0;
            for (const Mark &m : cut) inBand += InBand(m.kind);
            ASSERT_GE(EncodingBound(message.data(), length, inBand), measured) << "length " << length;
            std::vector<uint8_t> before(counts.begin(), counts.begin() + length);
            Encode();
            ASSERT_EQ(mapped, 0) << "length " << length;
            ASSERT_EQ(coded, 0) << "length " << length;
            ASSERT_EQ(frame.last, measured) << "length " << length;
            ASSERT_LT(measured, capacity);
            // Buffer 1 still counts every marker inside the text, on the characters that moved.
            unsigned total = 0;
            for (uint8_t c : Counts()) total += c;
            unsigned inside = 0;
            for (uint8_t c : before) inside += c;
            EXPECT_EQ(total, inside);
            size_t i = 0;
            for (const Marker *m = markers.head; m; m = m->next, ++i) {
                if (InBand(m->kind) || m->kind == MK_CHUNK) continue;
                uint32_t now = static_cast<uint32_t>(m->outStart - kOrigin);
                ASSERT_LT(now, frame.last);
                EXPECT_EQ(text[now], static_cast<uint8_t>(message[cut[i].at])) << "marker " << i;
                EXPECT_GT(counts[now], 0u);
            }
        }
        if (fitting < size) {
            Load(message.substr(0, fitting + 1), CutAt(marks, fitting + 1), capacity);
            EXPECT_GE(EncodedLength(message.data(), fitting + 1, markers.head), capacity);
        }
    }
}

}  // namespace
