// The plan of hand-made messages (pieces, SSML, owners, settings) and the pairing of times.
#include <gtest/gtest.h>

#include "speech/message_plan.h"
#include "speech/voice_settings.h"
#include "speech/word_timing.h"

namespace speech {
namespace {

// The header is event 0 in these messages, so the first event after it has index 1.
MessageEvent Header(uint32_t value = 0x0101) { return {TPP_EVENT_HEADER, 0, 0, 0, 0, value}; }
// The output offset comes before the value and the source span, because most events here need no
// span. outLen stays 0.
MessageEvent At(int32_t kind, int32_t out, uint32_t value = 0, int32_t src = 0, int32_t srcLen = 0) {
    return {kind, src, srcLen, out, 0, value};
}

// The SSML between <speak> and </speak>.
std::string Body(const Piece &piece) { return piece.ssml.substr(7, piece.ssml.size() - 15); }

// The characters of the SSML that a word owns.
std::string Owned(const Piece &piece, int word) {
    // owners counts characters while ssml is indexed by byte, so this holds only for pieces whose
    // SSML is plain ASCII.
    std::string out;
    for (size_t i = 0; i < piece.owners.size(); ++i)
        if (piece.owners[i] == word) out += piece.ssml[i];
    return out;
}

// "world." starts at offset 6, and the space before it still belongs to "Hello". The words are
// event indexes 1 and 2, while the owners are positions 0 and 1 in that list.
TEST(Plan, PlainWordsOwnTheirText) {
    VoiceSettings settings;
    MessagePlan plan = PlanMessage("Hello world.", {Header(), At(2, 0, 0x30), At(2, 6, 0x30)}, "", settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    EXPECT_EQ(plan.pieces[0].ssml, "<speak>Hello world.</speak>");
    EXPECT_EQ(plan.words, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(Owned(plan.pieces[0], 0), "Hello ");
    EXPECT_EQ(Owned(plan.pieces[0], 1), "world.");
}

TEST(Plan, CodePage437AndMarkupCharacters) {
    VoiceSettings settings;
    // Byte 0x82 is e acute in code page 437 and becomes the two UTF-8 bytes C3 A9; the tab becomes
    // a space.
    MessagePlan plan = PlanMessage("caf\x82 <a&b>\t", {Header(), At(2, 0, 0x30)}, "", settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    EXPECT_EQ(Body(plan.pieces[0]), "caf\xC3\xA9 &lt;a&amp;b&gt; ");
    // One owner for each character espeak-ng counts: an entity's characters all belong to the word.
    EXPECT_EQ(plan.pieces[0].owners.size(), 7 + 4 + 1 + 4 + 1 + 5 + 1 + 4 + 1 + 8u);
}

TEST(Plan, PauseSplitsTheTextWithASilenceOfItsLength) {
    VoiceSettings settings;
    // The pause (kind 32, value in milliseconds) and the word "two" share offset 4. The pause
    // comes first in the list, so the silence falls before the word.
    MessagePlan plan = PlanMessage("One two", {Header(), At(2, 0, 0x30), At(32, 4, 750), At(2, 4, 0x30)}, "", settings);
    ASSERT_EQ(plan.pieces.size(), 3u);
    EXPECT_EQ(Body(plan.pieces[0]), "One ");
    EXPECT_EQ(plan.pieces[1].type, Piece::Type::Silence);
    EXPECT_EQ(plan.pieces[1].ms, 750);
    // The silence names its event by index in the message, which lets the timing fill in that
    // event's entry.
    EXPECT_EQ(plan.pieces[1].event, 2u);
    EXPECT_EQ(Body(plan.pieces[2]), "two");
}

TEST(Plan, RateAndVolumeChangeInsideThePiece) {
    VoiceSettings settings;
    // In the setting events (kind 16) the low half of the value picks the setting, 4 for rate and
    // 1 for volume, and the high half holds the level. The rate level is a digit character, 0x37
    // for 7; the volume level is the plain number 2. At offset 14 both return to 5, so "four"
    // needs no markup.
    MessagePlan plan = PlanMessage("One two three four",
                                   {Header(), At(2, 0, 0x30), At(16, 4, 0x00370004), At(2, 4, 0x30),
                                    At(16, 8, 0x00020001), At(2, 8, 0x30), At(16, 14, 0x00350004),
                                    At(16, 14, 0x00050001), At(2, 14, 0x30)},
                                   "", settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    // Rate 7 is 252 words a minute against 175; volume 2 is 40 against 100.
    EXPECT_EQ(Body(plan.pieces[0]), "One <prosody rate=\"144%\" volume=\"100%\">two "
                                    "</prosody><prosody rate=\"144%\" volume=\"40%\">three </prosody>four");
    EXPECT_EQ(Owned(plan.pieces[0], 1), "two ");
    EXPECT_EQ(Owned(plan.pieces[0], 3), "four");
    // The piece keeps the settings it began with; the percentages in the markup are relative to
    // those, 252 / 175 = 1.44.
    EXPECT_EQ(plan.pieces[0].settings.rate, 5);
    // The settings carry over into the next message, which starts with them as its own.
    EXPECT_EQ(settings.rate, 5);
    MessagePlan next = PlanMessage("Five", {Header(), At(16, 0, 0x00360004), At(2, 0, 0x30)}, "", settings);
    ASSERT_EQ(next.pieces.size(), 1u);
    EXPECT_EQ(Body(next.pieces[0]), "Five");
    // The change stands before any text, so it becomes the piece's own setting and needs no
    // prosody element.
    EXPECT_EQ(next.pieces[0].settings.rate, 6);
}

TEST(Plan, PitchAndCharacterStartANewPiece) {
    VoiceSettings settings;
    // Low half 2 is the pitch and 0x10 the character. Neither is written as markup: each change
    // closes the current piece, and the new piece carries the value in its settings.
    MessagePlan plan = PlanMessage("One two three",
                                   {Header(), At(2, 0, 0x30), At(16, 4, 0x00370002), At(2, 4, 0x30),
                                    At(16, 8, 0x00030010), At(2, 8, 0x30)},
                                   "", settings);
    ASSERT_EQ(plan.pieces.size(), 3u);
    EXPECT_EQ(plan.pieces[1].settings.pitch, 7);
    EXPECT_EQ(plan.pieces[2].settings.character, kWhisper);
    EXPECT_EQ(Body(plan.pieces[2]), "three");
}

TEST(Plan, BookmarkIsAMarkBeforeItsWord) {
    VoiceSettings settings;
    // The mark is named after the event's index, 2, not after the bookmark's value, 42, so two
    // bookmarks with equal values stay apart.
    MessagePlan plan = PlanMessage("One two", {Header(), At(2, 0, 0x30), At(8, 4, 42), At(2, 4, 0x30)}, "", settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    EXPECT_EQ(Body(plan.pieces[0]), "One <mark name=\"2\"/>two");
    EXPECT_EQ(plan.pieces[0].marks, (std::vector<size_t>{2}));
}

TEST(Plan, SpelledRegionIsReadFromTheSourceCharacters) {
    VoiceSettings settings;
    std::string source = "The code \x1b\\SPELL=ON\\XJ-42\x1b\\SPELL=OFF\\ is ready.";
    std::string text = "The code  \x0fS '?Eks 'dZJ 'hY-f$n 'fo 'tu  \x0fS  is ready.";
    MessagePlan plan = PlanMessage(text, {Header(), At(2, 0, 0x30, 0, 3), At(2, 4, 0x30, 4, 4),
                                          At(2, 13, 0x30, 20, 5), At(2, 45, 0x30, 38, 2)},
                                   source, settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    const Piece &piece = plan.pieces[0];
    EXPECT_NE(piece.ssml.find("<say-as interpret-as=\"characters\">XJ-42</say-as>"), std::string::npos) << piece.ssml;
    // Neither the phonemes from the text nor the command from the source may reach espeak-ng.
    EXPECT_EQ(piece.ssml.find("'?Eks"), std::string::npos);
    EXPECT_EQ(piece.ssml.find("SPELL"), std::string::npos);
    EXPECT_EQ(Owned(piece, 2), "XJ-42  ");  // with the spaces after it
    EXPECT_NE(piece.ssml.find("is ready."), std::string::npos);
}

TEST(Plan, SpelledRegionAfterASettingChangeStartsAPieceOfItsOwn) {
    VoiceSettings settings;
    std::string source = "\x1b" "I7\x1b\\SPELL=ON\\AB";
    std::string text = "\x0fS '?J 'bi  \x0fS ";
    // All of it falls into one piece, since the pitch change at offset 0 comes before anything to
    // speak. The bookmark and the word share offset 3, just behind the opening marker, and the
    // source span 14, 2 is "AB".
    MessagePlan plan = PlanMessage(text, {Header(), At(16, 0, 0x00370002), At(8, 3, 9), At(2, 3, 0x30, 14, 2)},
                                   source, settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    EXPECT_EQ(plan.pieces[0].settings.pitch, 7);
    EXPECT_EQ(Body(plan.pieces[0]), "<mark name=\"2\"/> <say-as interpret-as=\"characters\">AB</say-as>  ");
    EXPECT_EQ(plan.pieces[0].marks, (std::vector<size_t>{2}));
}

TEST(Plan, SpellModeStretchIsSpelledByEspeak) {
    VoiceSettings settings;
    // Unlike the 0x0F stretch, this one has its letters in the text itself: there is no word event
    // inside it and the source is empty. The markers vanish, while the spaces within them stay
    // inside the say-as element.
    MessagePlan plan = PlanMessage("Spell  \x11/ ABC \x11/  now.", {Header(), At(2, 0, 0x30), At(2, 18, 0x30)}, "", settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    EXPECT_EQ(Body(plan.pieces[0]), "Spell  <say-as interpret-as=\"characters\"> ABC </say-as>  now.");
}

TEST(Plan, NotationStretchIsReadFromItsSourceWord) {
    VoiceSettings settings;
    std::string source = "I like tomato soup.";
    std::string text = "I like \x11/~t@-\"mA-to\x11/~ soup.";
    // The word event at 7 sits right on the opening marker, and its source span 7, 6 is "tomato",
    // which replaces the notation. "soup." follows at 23 in the text but at 14 in the source.
    MessagePlan plan = PlanMessage(text, {Header(), At(2, 0, 0x30, 0, 1), At(2, 2, 0x30, 2, 4),
                                          At(2, 7, 0x30, 7, 6), At(2, 23, 0x30, 14, 5)},
                                   source, settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    EXPECT_EQ(Body(plan.pieces[0]), "I like tomato soup.");
    EXPECT_EQ(Owned(plan.pieces[0], 2), "tomato ");
}

TEST(Plan, NotationStretchWithoutWordsIsItsOwnText) {
    VoiceSettings settings;
    // The next word event is at 14, after the closing marker, so no source span covers the
    // stretch; the characters between the markers are kept as they are.
    MessagePlan plan = PlanMessage("and \x11/~c d\x11/~ done.", {Header(), At(2, 0, 0x30), At(2, 14, 0x30)}, "", settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    EXPECT_EQ(Body(plan.pieces[0]), "and c d done.");
}

TEST(Plan, HeaderTypes) {
    VoiceSettings settings;
    // Away from the default 5, so that the reset below has something to undo.
    settings.rate = 8;
    // A mode switch without words carries its name as its text, which is not spoken.
    EXPECT_TRUE(PlanMessage("french", {Header(0x0102)}, "", settings).pieces.empty());
    // A reset restores the settings; a speaker in the header selects a variant.
    PlanMessage("", {Header(0x0080)}, "", settings);
    EXPECT_EQ(settings.rate, 5);
    MessagePlan spoken = PlanMessage("Hi", {Header(0x03020101), At(2, 0, 0x30)}, "", settings);
    ASSERT_EQ(spoken.pieces.size(), 1u);
    EXPECT_EQ(MapSettings(spoken.pieces[0].settings, "en-gb").voice, "en-gb+f3");
    // A beep is a tone after the text.
    MessagePlan beep = PlanMessage("Hi", {Header(0x3710), At(2, 0, 0x30)}, "", settings);
    ASSERT_EQ(beep.pieces.size(), 2u);
    EXPECT_EQ(beep.pieces[1].type, Piece::Type::Tone);
}

TEST(Settings, ScalesMapOntoEspeakRanges) {
    VoiceSettings s;
    EXPECT_EQ(MapSettings(s, "en-gb").wordsPerMinute, 175);
    EXPECT_EQ(MapSettings(s, "en-gb").voice, "en-gb");
    int previous = 0;
    for (int rate = 1; rate <= 9; ++rate) {
        s.rate = rate;
        int wpm = MapSettings(s, "en-gb").wordsPerMinute;
        // Each step must be strictly faster than the one before, and all nine must stay within the
        // 80 to 450 words a minute that espeak-ng accepts.
        EXPECT_GT(wpm, previous);
        EXPECT_GE(wpm, 80);
        EXPECT_LE(wpm, 450);
        previous = wpm;
    }
    s.pitch = 1;
    s.volume = 9;
    EXPECT_EQ(MapSettings(s, "en-gb").pitch, 10);
    // Agrees with the levels seen elsewhere in these tests: 2 gives 40, 5 gives 100 and 9 gives
    // 180.
    EXPECT_EQ(MapSettings(s, "en-gb").volume, 180);
    s.gender = 1;
    s.speaker = 12;
    // Speaker 12 has no variant of that number and comes out as m8, the last of espeak-ng's
    // numbered male voices.
    EXPECT_EQ(MapSettings(s, "en-gb").voice, "en-gb+m8");
}

TEST(Timing, WordsGetEspeakTimesAndMissingOnesTheNext) {
    VoiceSettings settings;
    std::vector<MessageEvent> events = {Header(), At(2, 0, 0x30), At(2, 4, 0x30), At(8, 8, 7), At(2, 8, 0x30)};
    MessagePlan plan = PlanMessage("One two six", events, "", settings);
    ASSERT_EQ(plan.pieces.size(), 1u);
    // "One " starts at character 8 of the SSML, "two" at 12, "six" after the mark; espeak-ng
    // reports no word for "two" here and puts the mark late.
    size_t six = plan.pieces[0].ssml.find("six") + 1;
    // Positions count from 1. The text before the mark takes 7 + 8 characters and the mark 16, so
    // "six" is at 32. The mark's name "3" is the bookmark's event index, and the word of length 0
    // is the empty one that espeak-ng reports after the text.
    std::vector<SynthEvent> synth = {{SynthEvent::Type::Word, 8, 4, 0, ""},
                                     {SynthEvent::Type::Mark, 0, 0, 700, "3"},
                                     {SynthEvent::Type::Word, static_cast<int>(six), 3, 600, ""},
                                     {SynthEvent::Type::Word, static_cast<int>(six) + 3, 0, 880, ""},
                                     {SynthEvent::Type::End, 0, 0, 900, ""}};
    MessageTiming timing(plan, events);
    // The piece starts at 1000 ms, so every synth time moves up by 1000: the 600 of "six" becomes
    // 1600. times is indexed like events, so entry 0 is the header and stays at -1.
    timing.AddPiece(plan.pieces[0], synth, 1000, 1000);
    std::vector<EventTime> times = timing.Finish(2000);
    EXPECT_EQ(times[1].startMs, 1000);
    EXPECT_EQ(times[1].endMs, 1700);  // at the mark, espeak-ng's next event
    EXPECT_EQ(times[2].startMs, 1600);  // unreported: the time of what follows
    EXPECT_EQ(times[3].startMs, 1600);  // the bookmark no later than its word
    EXPECT_EQ(times[4].startMs, 1600);
    EXPECT_EQ(times[4].endMs, 1880);  // at the empty word after it, which is no word of its own
    EXPECT_EQ(times[0].startMs, -1);
}

TEST(Timing, TimesNeverGoBackwards) {
    VoiceSettings settings;
    std::vector<MessageEvent> events = {Header(), At(2, 0, 0x30), At(2, 2, 0x30)};
    MessagePlan plan = PlanMessage("a b", events, "", settings);
    // The second word is reported at 100 ms, before the first at 300 ms. Only the order of the
    // results is checked, not which of the two times gives way.
    std::vector<SynthEvent> synth = {{SynthEvent::Type::Word, 8, 1, 300, ""}, {SynthEvent::Type::Word, 10, 1, 100, ""}};
    MessageTiming timing(plan, events);
    timing.AddPiece(plan.pieces[0], synth, 0, 400);
    std::vector<EventTime> times = timing.Finish(400);
    EXPECT_LE(times[1].startMs, times[2].startMs);
    EXPECT_LE(times[2].startMs, times[2].endMs);
}

}  // namespace
}  // namespace speech
