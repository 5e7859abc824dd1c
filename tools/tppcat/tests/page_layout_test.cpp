// Where the --html page puts messages and marks: spans from the header or the other events,
// overlaps, tag bytes, and in-band sequences paired with ESC bytes or estimated.
#include "tools/tppcat/page_layout.h"

#include <gtest/gtest.h>

#include "tools/tppcat/tests/made_events.h"

namespace {

Message MakeMessage(size_t number, const std::string &text, std::vector<DeliveredEvent> events) {
    Message message;
    message.number = number;
    message.text = text;
    message.counts.assign(text.size(), 0);
    message.events = std::move(events);
    return message;
}

std::vector<int32_t> Owners(const PageLayout &layout) { return layout.owner; }

TEST(PageLayout, MessagesCoverTheirHeadersRangeAndTagsOnlyTheirEvents) {
    //                   0123456789012345
    std::string source = "Ab \x1bR7cd. Ef.";
    std::vector<Message> messages = {
        MakeMessage(1, "Ab cd.", {Event(TPP_EVENT_HEADER, 0, 9, 0, 1), Event(TPP_EVENT_WORD, 0, 2, 0),
                                  Event(TPP_EVENT_PROSODY, 3, 3, 3, 0x370004)}),
        MakeMessage(2, "Ef.", {Event(TPP_EVENT_HEADER, 10, 3, 6, 1)})};
    PageLayout layout = LayOutText(source, messages);
    ASSERT_EQ(layout.spans.size(), 2u);
    EXPECT_EQ(layout.spans[0].start, 0u);
    EXPECT_EQ(layout.spans[0].end, 9u);
    EXPECT_TRUE(layout.spans[1].fromHeader);
    EXPECT_EQ(Owners(layout), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 1, 1, 1}));
    // The tag's bytes, not the word's.
    std::vector<bool> tags(source.size(), false);
    tags[3] = tags[4] = tags[5] = true;
    EXPECT_EQ(layout.tagBytes, tags);
    // Source order; the message start comes before the events at its position.
    ASSERT_EQ(layout.marks.size(), 4u);
    EXPECT_EQ(layout.marks[0].kind, PageMark::kMessageStart);
    EXPECT_TRUE(layout.marks[0].hasHeader);
    EXPECT_EQ(layout.marks[1].kind, PageMark::kEvent);
    EXPECT_EQ(layout.marks[1].sourcePosition, 0u);
    EXPECT_EQ(layout.marks[2].sourcePosition, 3u);
    EXPECT_EQ(layout.marks[3].kind, PageMark::kMessageStart);
    EXPECT_EQ(layout.marks[3].sourcePosition, 10u);
}

TEST(PageLayout, WithoutAHeaderTheOtherEventsOrThePreviousEndPlaceTheMessage) {
    std::string source = "One. \x1bN5Two. Three.";
    std::vector<Message> messages = {MakeMessage(1, "One.", {Event(TPP_EVENT_HEADER, 0, 5, 0, 1)}),
                                     MakeMessage(2, "Two.", {Event(TPP_EVENT_BOOKMARK, 5, 3, 4, 5)}),
                                     MakeMessage(3, "Three.", {})};
    PageLayout layout = LayOutText(source, messages);
    EXPECT_FALSE(layout.spans[1].fromHeader);
    EXPECT_EQ(layout.spans[1].start, 5u);
    EXPECT_EQ(layout.spans[1].end, 8u);
    EXPECT_EQ(layout.spans[2].start, 8u);
    EXPECT_EQ(layout.spans[2].end, 8u);
    EXPECT_FALSE(layout.marks.back().hasHeader);
}

TEST(PageLayout, OverlapsGoToTheLaterMessageAndRangesStayInsideTheText) {
    std::string source = "abcdef";
    std::vector<Message> messages = {MakeMessage(1, "abcd", {Event(TPP_EVENT_HEADER, 0, 4, 0, 1)}),
                                     MakeMessage(2, "cdef", {Event(TPP_EVENT_HEADER, 2, 40, 4, 1),
                                                             Event(TPP_EVENT_PAUSE, 90, 3, 8, 300)})};
    PageLayout layout = LayOutText(source, messages);
    EXPECT_EQ(Owners(layout), (std::vector<int32_t>{0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(layout.spans[1].end, 6u);
    EXPECT_EQ(layout.marks.back().sourcePosition, 6u);  // after the last byte
}

TEST(PageLayout, InBandSequencesPairWithTheEscapesThatMadeNoEventElseAreEstimated) {
    // ESC at 3, 7 and 10 (R7, the prosody event's tag); 17 bytes.
    std::string source = "Go \x1b/AB\x1b/ \x1bR7now.";
    std::string text = "Go \x11/ AB \x11/ now.";
    auto events = [] {
        return std::vector<DeliveredEvent>{Event(TPP_EVENT_HEADER, 0, 17, 0, 1),
                                           Event(TPP_EVENT_PROSODY, 10, 3, 12, 0x370004)};
    };
    PageLayout paired = LayOutText(source, {MakeMessage(1, text, events())});
    std::vector<size_t> places;
    for (const PageMark &mark : paired.marks)
        if (mark.kind == PageMark::kInBand) {
            EXPECT_TRUE(mark.placedExactly);
            places.push_back(mark.sourcePosition);
        }
    EXPECT_EQ(places, (std::vector<size_t>{3, 7}));

    // Three sequences for two escapes: each is placed from the event before it (the third 4
    // bytes after the tag R7 ends at 13), and kept inside the message's span (0 to 16).
    PageLayout estimated = LayOutText(source, {MakeMessage(1, text + "\x0fS", events())});
    places.clear();
    for (const PageMark &mark : estimated.marks)
        if (mark.kind == PageMark::kInBand) {
            EXPECT_FALSE(mark.placedExactly);
            places.push_back(mark.sourcePosition);
        }
    EXPECT_EQ(places, (std::vector<size_t>{3, 9, 16}));
}

}  // namespace
