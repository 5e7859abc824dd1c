// Unit tests of the output events: header word, positional events, event mask, newEvent failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/events.h"
#include "output/tests/output_fixture.h"

namespace {

// A marker as the tests write it; positions are given absolutely.
struct Mark {
    int32_t kind;
    // The defaults allow short forms such as {MK_SPK, 5}, which leave the positions at zero where
    // a test does not compare them.
    uint32_t value = 0;
    int32_t srcStart = 0, srcLen = 0, outStart = 0, outLen = 0;
};

// The fields of an event that the host reads.
struct Event {
    int32_t kind;
    uint32_t value;
    int32_t srcStart = 0, srcLen = 0, outStart = 0, outLen = 0;
    bool operator==(const Event &other) const {
        return kind == other.kind && value == other.value && srcStart == other.srcStart && srcLen == other.srcLen &&
               outStart == other.outStart && outLen == other.outLen;
    }
};

std::ostream &operator<<(std::ostream &out, const Event &event) {
    char text[120];
    std::snprintf(text, sizeof text, "{kind %d, value 0x%08x, src %d+%d, out %d+%d}", event.kind, event.value,
                  event.srcStart, event.srcLen, event.outStart, event.outLen);
    return out << text;
}

using Events = std::vector<Event>;

// Event kinds are single bits of the mask. This value has bits 2 and 4 clear, so word events (kind
// 2) are left out unless a test passes another mask.
constexpr uint32_t kDefaultMask = 0xfff9;

class EventsTest : public OutputTest {
protected:
    // Converts the marks through the host's allocator and newEvent; checks the list's shape and
    // hands the records back to the host.
    Events Convert(const std::vector<Mark> &marks, uint32_t mask = kDefaultMask) {
        FreeMarkerList(markers, table);
        for (const Mark &m : marks)
            EXPECT_EQ(AppendMarker(markers, table, m.kind, m.srcStart, m.srcLen, m.outStart, m.outLen, m.value), 0);
        EventList list = MakeEventList(table, mask);
        result = ConvertMarkers(markers.head, list);
        Events events;
        const OutputEvent *last = nullptr;
        for (const OutputEvent *e = list.head; e; e = e->next) {
            events.push_back(
                {e->kind, static_cast<uint32_t>(e->value), e->srcStart, e->srcLen, e->outStart, e->outLen});
            last = e;
        }
        EXPECT_EQ(list.tail, last);
        EXPECT_EQ(list.count, static_cast<int32_t>(events.size()));
        host.FreeEvents(list.head);
        return events;
    }

    int result = 0;
};

// The chunk marker every message starts with; the header takes its positions.
const Mark kChunk{MK_CHUNK, 0, 100, 40, 500, 30};

// The positions come from the chunk marker unless a test passes another mark, as it does when a
// finishing marker ends the message.
Event Header(uint32_t word, const Mark &at = kChunk) {
    return {TPP_EVENT_HEADER, word, at.srcStart, at.srcLen, at.outStart, at.outLen};
}

Event From(const Mark &m, int32_t kind, uint32_t value) {
    return {kind, value, m.srcStart, m.srcLen, m.outStart, m.outLen};
}

// In the prosody values the low half names the setting and the high half holds the value. Rate,
// pitch and speed carry it as a digit character, so rate 5 gives 0x35 over 4, while volume 5 stays
// the plain number 5. Wait also uses a digit, 3 becoming 0x33. In the header the top byte is the
// speaker number and the next one the gender, 2 for female and 1 for male: F3 gives 0x0302 above
// 0x0101.
TEST_F(EventsTest, OrdinaryMessages) {
    const Mark rate{MK_RATE, 5, 105, 3, 502};
    const Mark pitch{MK_PIT, 7, 110, 3, 504};
    const Mark volume{MK_VOL, 5, 115, 3, 506};
    const Mark speed{MK_S, 2, 120, 3, 507};
    const Mark loud{MK_CHR, 4, 125, 11, 508};
    const Mark bookmark{MK_MRK, 0xFEDCBA98, 130, 9, 509};
    const Mark pause{MK_PAU, 10000000, 140, 10, 510, 0};
    const Mark wait{MK_WAIT, 3, 150, 3, 511};
    const Mark word{MK_WORD, 0, 160, 5, 512, 5};
    const Mark female3{MK_SPK, kSpeakerFemale + 3, 170, 4, 513};
    const Mark male9{MK_SPK, kSpeakerMale + 9, 175, 4, 514};
    const Mark quote{MK_QUOTE, 0, 180, 2, 515};
    struct Case {
        const char *name;
        std::vector<Mark> marks;
        Events expected;
    } cases[] = {
        {"chunk only", {kChunk}, {Header(0x00000101)}},
        {"prosody words",
         {kChunk, rate, pitch, volume, speed, loud},
         {Header(0x101), From(rate, 16, 0x00350004), From(pitch, 16, 0x00370002), From(volume, 16, 0x00050001),
          From(speed, 16, 0x00320008), From(loud, 16, 0x00080010)}},
        {"bookmark, pause and wait keep their values",
         {kChunk, bookmark, pause, wait},
         {Header(0x101), From(bookmark, 8, 0xFEDCBA98), From(pause, 32, 10000000), From(wait, 128, 0x33)}},
        {"speaker F3 fills the header's upper bytes", {kChunk, female3}, {Header(0x03020101)}},
        {"the last speaker counts", {kChunk, female3, male9}, {Header(0x09010101)}},
        {"a later chunk marker clears the speaker", {female3, kChunk}, {Header(0x00000101)}},
        {"a speaker number without gender keeps the gender", {kChunk, female3, {MK_SPK, 5}}, {Header(0x05020101)}},
        {"markers without events", {kChunk, quote, {MK_SPELL, 1}, {MK_P, 3}, {MK_READMODE, 1}}, {Header(0x101)}},
        {"default mask leaves out words", {kChunk, word, rate}, {Header(0x101), From(rate, 16, 0x00350004)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(c.marks), c.expected);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(EventsTest, VoiceCharactersAreRenumbered) {
    // CHR values in tag-name order NORMAL CALM COMPUTER EXCITED LOUD MONOTONE NOPROSODY SINGING WHISPER.
    const uint32_t engine[] = {0, 1, 5, 6, 8, 2, 4, 7, 3};
    // Value 4, for example, maps to 8 and must give 0x00080010: the renumbered value in the high
    // half, 0x10 in the low half.
    for (uint32_t value = 0; value < 9; ++value) {
        Events events = Convert({kChunk, {MK_CHR, value}});
        // An assertion rather than an expectation, because events[1] is read next and must exist.
        ASSERT_EQ(events.size(), 2u) << value;
        EXPECT_EQ(events[1].value, engine[value] << 16 | 0x10) << value;
    }
}

// The finisher sets the header's low byte, such as 0x10 for a beep or 0x20 for a tone, and for
// these two byte 1 holds the value as a hexadecimal digit character: tone 10 gives 0x61. The
// speaker in the upper bytes survives, and articulation's own value 'F' does not show up in the
// header.
TEST_F(EventsTest, FinishingMarkersEndTheMessage) {
    const Mark female3{MK_SPK, kSpeakerFemale + 3, 104, 4, 501};
    const Mark rate{MK_RATE, 5, 105, 3, 502};
    auto at = [](int32_t kind, uint32_t value) { return Mark{kind, value, 110, 4, 503, 0}; };
    struct Case {
        const char *name;
        Mark finisher;
        uint32_t header;
    } cases[] = {
        {"beep 7", at(MK_BEEP, 7), 0x03023710},
        {"beep 0", at(MK_BEEP, 0), 0x03023010},
        {"tone 5", at(MK_TONE, 5), 0x03023520},
        {"tone 10 is 'a'", at(MK_TONE, 10), 0x03026120},
        {"tone 15 is 'f'", at(MK_TONE, 15), 0x03026620},
        {"articulation keeps byte 1", at(MK_ART, 'F'), 0x03020140},
        {"reset clears byte 1", at(MK_RST, 0), 0x03020080},
        {"mode switch", at(MK_MODE, 0), 0x03020102},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Markers after the finisher make no events.
        Events events = Convert({kChunk, female3, rate, c.finisher, {MK_RATE, 9, 120, 3, 504}, {MK_MRK, 1}});
        EXPECT_EQ(result, 0);
        // The header comes first in the list but has the finisher's positions, not those of the
        // chunk marker.
        EXPECT_EQ(events, (Events{Header(c.header, c.finisher), From(rate, 16, 0x00350004)}));
    }
}

TEST_F(EventsTest, MaskSelectsKinds) {
    const Mark word{MK_WORD, 0, 101, 5, 501, 5};
    const Mark rate{MK_RATE, 5, 106, 3, 506};
    const Mark bookmark{MK_MRK, 77, 109, 4, 506};
    const Mark pause{MK_PAU, 300, 113, 6, 507};
    const Mark wait{MK_WAIT, 0, 119, 3, 508};
    const Mark chr{MK_CHR, 8, 122, 14, 509};
    std::vector<Mark> marks = {kChunk, word, rate, bookmark, pause, wait, chr};
    Event header = Header(0x101), w = From(word, 2, 0x30), r = From(rate, 16, 0x00350004), b = From(bookmark, 8, 77),
          p = From(pause, 32, 300), t = From(wait, 128, 0x30), c = From(chr, 16, 0x00030010);
    struct Case {
        uint32_t mask;
        Events expected;
    } cases[] = {
        {kDefaultMask, {header, r, b, p, t, c}},
        {65535, {header, w, r, b, p, t, c}},
        {65535 & ~16u, {header, w, b, p, t}},
        {0, {header}},
        {2 | 128, {header, w, t}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(Convert(marks, c.mask), c.expected);
        EXPECT_EQ(result, 0);
    }
}

// Without a chunk marker or a finisher the result is -1, yet positional events are still
// delivered, so a caller cannot take -1 to mean an empty list. A speaker marker alone only affects
// the header and therefore yields nothing.
TEST_F(EventsTest, LeftoversWithoutChunkMarkerMakeNoHeader) {
    const Mark bookmark{MK_MRK, 5, 200, 4, 600};
    const Mark rate{MK_RATE, 1, 204, 3, 600};
    const Mark female3{MK_SPK, kSpeakerFemale + 3, 207, 4, 600};
    EXPECT_EQ(Convert({bookmark, female3, rate}), (Events{From(bookmark, 8, 5), From(rate, 16, 0x00310004)}));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Convert({female3}), Events{});
    EXPECT_EQ(result, -1);
}

TEST_F(EventsTest, FailingNewEventDeliversWhatWasMade) {
    const Mark rate{MK_RATE, 5, 105, 3, 502};
    const Mark bookmark{MK_MRK, 9, 109, 4, 503};
    const Mark pause{MK_PAU, 20, 113, 6, 504};
    std::vector<Mark> marks = {kChunk, rate, bookmark, pause};
    // No header is listed, since it is requested last: with n=4 all three positional events exist
    // and only the header fails.
    Events positional = {From(rate, 16, 0x00350004), From(bookmark, 8, 9), From(pause, 32, 20)};
    // newEvent is asked for the positional events in order, then for the header.
    for (bool sticky : {false, true})
        for (long n = 1; n <= 4; ++n) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " sticky=" << sticky);
            // The host's counter runs on through all iterations, so both the failure point and the
            // final count are taken relative to it.
            long before = host.EventsHandedOut();
            host.FailEventAt(before + n, sticky);
            Events events = Convert(marks, kDefaultMask);
            EXPECT_EQ(result, -1);
            // The request numbered n fails, so n-1 events remain: n=3 leaves rate and bookmark.
            EXPECT_EQ(events, Events(positional.begin(), positional.begin() + (n - 1)));
            EXPECT_EQ(host.EventsHandedOut() - before, n) << "the walk stops at the failure";
            // The injected failure must be lifted here, because the conversion after the loops
            // expects its four events to succeed.
            host.FailEventAt(0);
        }
    Events all = Convert(marks);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(all.size(), 4u);
}

// Return codes differ by cause: -2 for a kind the mask excludes, -1 when no record can be had.
TEST_F(EventsTest, AppendingChecksTheMaskFirstAndCutsValues) {
    EventList list = MakeEventList(table, kDefaultMask);
    long before = host.EventsHandedOut();
    EXPECT_EQ(AppendEvent(list, TPP_EVENT_WORD, 1, 2, 0x30), -2);
    // 0xffef clears only bit 16, the kind of prosody events.
    EventList noProsody = MakeEventList(table, 0xffef);
    EXPECT_EQ(AppendProsodyEvent(noProsody, 1, 2, 0x00350004), -2);
    EXPECT_EQ(host.EventsHandedOut(), before) << "a masked kind must not cost a record";

    // Wait values are cut to their low 16 bits, 0x12345 becoming 0x2345, while the bookmark and
    // pause values below keep all 32.
    ASSERT_EQ(AppendEvent(list, TPP_EVENT_WAIT, 1, 2, 0x12345), 0);
    ASSERT_EQ(AppendEvent(list, TPP_EVENT_BOOKMARK, 3, 4, 0x12345678), 0);
    ASSERT_EQ(AppendEvent(list, TPP_EVENT_PAUSE, 5, 6, 0x87654321), 0);
    ASSERT_EQ(AppendProsodyEvent(list, 7, 8, 0x00380002), 0);
    // Called last but expected at the head of the list; the tail must remain the prosody event,
    // whose source length is 8.
    ASSERT_EQ(PrependHeader(list, 9, 10, 0x03023710), 0);
    std::vector<std::pair<int32_t, uint32_t>> got;
    for (const OutputEvent *e = list.head; e; e = e->next) got.push_back({e->kind, static_cast<uint32_t>(e->value)});
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, uint32_t>>{
                       {1, 0x03023710}, {128, 0x2345}, {8, 0x12345678}, {32, 0x87654321}, {16, 0x00380002}}));
    EXPECT_EQ(list.count, 5);
    EXPECT_EQ(list.head->srcStart, 9);
    EXPECT_EQ(list.tail->srcLen, 8);
    // This list was built without Convert, so the test has to return its records itself.
    host.FreeEvents(list.head);

    // With no newEvent callback both calls must fail with -1 and leave the list empty. Changing
    // the table affects this test alone, as each test gets its own fixture.
    table.callbacks[TPP_NEW_EVENT] = nullptr;
    EventList without = MakeEventList(table, 0xffff);
    EXPECT_EQ(AppendEvent(without, TPP_EVENT_BOOKMARK, 0, 0, 1), -1);
    EXPECT_EQ(PrependHeader(without, 0, 0, 0x101), -1);
    EXPECT_EQ(without.head, nullptr);
    EXPECT_EQ(without.count, 0);
}

}  // namespace
