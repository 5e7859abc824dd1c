// Why the --html page says each message ended: one case per reason a host can see, from
// hand-made messages over a source text.
#include "tools/tppcat/end_reason.h"

#include <gtest/gtest.h>

#include "tools/tppcat/tests/made_events.h"

namespace {

// A message over source [srcStart, srcStart + srcLen) with a header of the given value.
Message MakeMessage(size_t number, const std::string &text, int32_t srcStart, int32_t srcLen, uint32_t header = 0x101,
                    std::vector<DeliveredEvent> more = {}) {
    Message message;
    message.number = number;
    message.text = text;
    // One count per byte of the text, all zero, so the two stay the same length.
    message.counts.assign(text.size(), 0);
    // The header goes in first and covers the message's whole source range; events in more follow
    // in the order given.
    message.events.push_back(Event(TPP_EVENT_HEADER, srcStart, srcLen, 0, header));
    for (const DeliveredEvent &event : more) message.events.push_back(event);
    return message;
}

// Cases are filled by position, so a new field must be added to every entry in the same place.
struct Case {
    const char *name;
    std::string source;
    std::vector<Message> messages;
    // Empty except where a case is about the mode itself.
    std::string readMode;
    EndReason::Kind first;  // why the first message ended
    const char *words;      // a part of its words
};

TEST(EndReason, EachReasonAHostCanSee) {
    // Must be complete before the table below copies it. Ten bytes a turn stop at exactly 400,
    // which at 2 a byte gives the weight of 800 that the budget case expects.
    std::string longWords;
    while (longWords.size() < 400) longWords += "and so on ";
    // The literal is split after \x1b where E or B follows, since both are hex digits and would be
    // read as part of the escape; M needs no split. Ranges count source bytes, tags included: in
    // the forced end, "Forced " is 0 to 7, and the second message starts at the ESC and takes 2 +
    // 4 = 6 bytes. ESC M3 between the messages is itself the reason, while at the start of the
    // text it leaves the line end as the reason.
    const Case cases[] = {
        {"sentence end", "One two. Three.", {MakeMessage(1, "One two.", 0, 9), MakeMessage(2, "Three.", 9, 6)}, "",
         EndReason::kSentence, "a sentence end"},
        {"forced end", "Forced \x1b" "Eend.", {MakeMessage(1, "Forced ", 0, 7), MakeMessage(2, "end.", 7, 6)}, "",
         EndReason::kForcedEnd, "ESC E"},
        {"read-mode tag", "One.\n\x1bM3Two\n", {MakeMessage(1, "One", 0, 4), MakeMessage(2, "Two", 5, 7)}, "",
         EndReason::kReadMode, "ESC M3"},
        {"word read mode", "One two.", {MakeMessage(1, "One", 0, 4), MakeMessage(2, "two.", 4, 4)}, "word",
         EndReason::kReadMode, "the read mode word"},
        {"terminator line end", "\x1bM3One\nTwo", {MakeMessage(1, "One", 0, 7), MakeMessage(2, "Two", 7, 3)}, "",
         EndReason::kLineEnd, "terminator"},
        {"paragraph end", "Title\n\nText", {MakeMessage(1, "Title", 0, 7), MakeMessage(2, "Text", 7, 4)}, "",
         EndReason::kLineEnd, "a paragraph end"},
        {"before a beep", "Hear \x1b" "B3this", {MakeMessage(1, "Hear ", 0, 5), MakeMessage(2, "", 5, 3, 0x3310)}, "",
         EndReason::kStandsAlone, "beep"},
        {"a beep", "\x1b" "B3this", {MakeMessage(1, "", 0, 3, 0x3310), MakeMessage(2, "this", 3, 4)}, "",
         EndReason::kStandsAlone, "a beep message"},
        {"a wait", "Wait here", {MakeMessage(1, "Wait ", 0, 5),
                                 MakeMessage(2, "here", 5, 4, 0x101, {Event(TPP_EVENT_WAIT, 5, 3, 0, '4')})}, "",
         EndReason::kBoundary, "wait 4"},
        {"a speaker", "A voice", {MakeMessage(1, "A ", 0, 2), MakeMessage(2, "voice", 2, 5, 0x02020101)}, "",
         EndReason::kBoundary, "a change of speaker (female 2)"},
        {"budget", longWords + "x", {MakeMessage(1, longWords, 0, static_cast<int32_t>(longWords.size())),
                                     MakeMessage(2, "x", static_cast<int32_t>(longWords.size()), 1)}, "",
         EndReason::kBudget, "the length budget (weight 800"},
        {"nothing visible", "One two", {MakeMessage(1, "One ", 0, 4), MakeMessage(2, "two", 4, 3)}, "",
         EndReason::kUnknown, "no reason"},
    };
    for (const Case &c : cases) {
        PageLayout layout = LayOutText(c.source, c.messages);
        std::vector<EndReason> reasons = WhyMessagesEnded(c.source, c.messages, layout, c.readMode);
        // Stops the test here, because the lines below index the first and last reason.
        ASSERT_EQ(reasons.size(), c.messages.size()) << c.name;
        EXPECT_EQ(reasons[0].kind, c.first) << c.name << ": " << reasons[0].words;
        EXPECT_NE(reasons[0].words.find(c.words), std::string::npos) << c.name << ": " << reasons[0].words;
        // The last message ends with the text in each case, whatever ended the first.
        EXPECT_EQ(reasons.back().kind, EndReason::kEndOfText) << c.name;
    }
}

TEST(EndReason, BudgetWeightCountsDigitsAndBracketsHeavier) {
    EXPECT_EQ(BudgetWeight(""), 0u);
    EXPECT_EQ(BudgetWeight("ab"), 4u);
    EXPECT_EQ(BudgetWeight("a1(\\"), 2u + 25 + 25 + 25);
}

}  // namespace
