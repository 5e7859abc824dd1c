// Robustness through the exports: every allocation, reallocation and event failure, long inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/sample_texts.h"
#include "tests/host/test_host.h"

namespace {

const ModuleApi &M() { return Module(); }
const std::string ESC = "\x1b";
constexpr size_t kMaxEventsPerMessage = 1 << 16;  // more means a cycle in the list

bool IsMessageStatus(int32_t status) {
    return status == TPP_OK || status == TPP_E_NO_INPUT || status == TPP_E_INVALID || status == TPP_E_END ||
           status == TPP_E_BUFFER;
}

int32_t Command(int32_t handle, std::vector<const char *> argv) {
    return M().command(handle, static_cast<int32_t>(argv.size()), argv.data(), 0, nullptr);
}

// One stdGetMessage as a host makes it, with its own buffers offered or both asked from the
// module. Checks the record, copies the message and releases everything the host received.
HostMessage Deliver(TestHost &host, int32_t handle, bool offerBuffers) {
    MessageBuffers record{};
    record.count = 2;
    if (offerBuffers)
        for (MessageSlot &slot : record.slots) slot = {TPP_MESSAGE_BUFFER_SIZE, host.HostAllocate(TPP_MESSAGE_BUFFER_SIZE)};
    void *offered[2] = {record.slots[0].data, record.slots[1].data};
    OutputEvent *events = nullptr;
    HostMessage message;
    message.status = M().getMessage(handle, &record, &events);
    EXPECT_TRUE(IsMessageStatus(message.status)) << "status " << message.status;

    if (offerBuffers) {
        EXPECT_EQ(record.slots[0].data, offered[0]);
        EXPECT_EQ(record.slots[1].data, offered[1]);
        EXPECT_EQ(record.allocated, 0);
    } else {
        EXPECT_EQ(record.allocated, (record.slots[0].data != nullptr) + (record.slots[1].data != nullptr));
    }
    if (message.status == TPP_OK || message.status == TPP_E_NO_INPUT) {
        int32_t size = record.slots[0].size;
        EXPECT_EQ(record.slots[1].size, size);
        EXPECT_GE(size, 0);
        EXPECT_LT(size, TPP_MESSAGE_BUFFER_SIZE);
        if (size > 0 && size < TPP_MESSAGE_BUFFER_SIZE && record.slots[0].data && record.slots[1].data) {
            message.text.assign(static_cast<const char *>(record.slots[0].data), static_cast<size_t>(size));
            auto *counts = static_cast<const uint8_t *>(record.slots[1].data);
            message.counts.assign(counts, counts + size);
        }
    }
    size_t walked = 0;
    for (OutputEvent *event = events; event && walked < kMaxEventsPerMessage; event = event->next, ++walked) {
        OutputEvent copy = *event;
        copy.next = nullptr;
        message.events.push_back(copy);
    }
    if (walked < kMaxEventsPerMessage)
        host.FreeEvents(events);
    else
        ADD_FAILURE() << "the event list does not end";
    for (MessageSlot &slot : record.slots) host.HostFree(slot.data);
    return message;
}

struct Reading {
    bool ended = false;  // -5 was reached
    long calls = 0;
    std::vector<HostMessage> messages;  // those with status 0
};

// Calls stdGetMessage until -5, at most maxCalls times. With giveUpOnFailures a streak of
// failure statuses (-3, -8) ends the run too: a host whose allocator keeps failing gives up.
Reading ReadText(TestHost &host, int32_t handle, bool offerBuffers, long maxCalls, bool giveUpOnFailures = false) {
    Reading run;
    int failureStreak = 0;
    while (run.calls < maxCalls) {
        ++run.calls;
        HostMessage message = Deliver(host, handle, offerBuffers);
        if (message.status == TPP_E_END) {
            run.ended = true;
            break;
        }
        if (message.status == TPP_E_INVALID || message.status == TPP_E_BUFFER) {
            if (giveUpOnFailures && ++failureStreak >= 4) break;
            continue;
        }
        failureStreak = 0;
        if (message.status == TPP_OK) run.messages.push_back(std::move(message));
    }
    return run;
}

std::vector<std::string> Describe(const Reading &run) {
    std::vector<std::string> lines;
    for (const HostMessage &message : run.messages) lines.push_back(Describe(message));
    return lines;
}

// --- failure sweeps --------------------------------------------------------------------------

long CallBound(const std::string &text) { return 1000 + 20 * static_cast<long>(text.size()); }

void Prepare(TestHost &host, const SampleText &sample) {
    host.SetText(sample.text, sample.pieces, sample.stall);
    for (const SampleWord &word : sample.words) host.AddWord(word.word, word.answer, word.result);
}

// Reads the check text with the settings that the failing run may have changed put back.
std::vector<std::string> ReadCheckText(TestHost &host, int32_t handle, bool offerBuffers) {
    EXPECT_EQ(Command(handle, {"set", "readmode", "sentence"}), TPP_OK);
    host.SetText(kCheckText);
    Reading run = ReadText(host, handle, offerBuffers, CallBound(kCheckText));
    EXPECT_TRUE(run.ended);
    return Describe(run);
}

const std::vector<std::string> &CheckReference() {
    static const std::vector<std::string> reference = [] {
        TestHost host;
        int32_t handle = host.Open();
        EXPECT_GT(handle, 0);
        EXPECT_EQ(Command(handle, {"Ms", "65535"}), TPP_OK);
        std::vector<std::string> lines = ReadCheckText(host, handle, false);
        M().close(handle);
        return lines;
    }();
    return reference;
}

enum class Failing { Allocation, Reallocation, Event };

struct SweepCase {
    size_t sample;
    Failing failing;
    bool sticky;  // fail from the nth call on; the host then offers its own buffers
};

std::string SweepName(const ::testing::TestParamInfo<SweepCase> &info) {
    const char *kinds[] = {"allocate", "reallocate", "newEvent"};
    return std::string(SampleTexts()[info.param.sample].name) + "_" + kinds[static_cast<int>(info.param.failing)] +
           (info.param.sticky ? "_sticky" : "_once");
}

std::vector<SweepCase> AllSweeps() {
    std::vector<SweepCase> cases;
    for (size_t sample = 0; sample < SampleTexts().size(); ++sample)
        for (Failing failing : {Failing::Allocation, Failing::Reallocation, Failing::Event})
            for (bool sticky : {false, true}) cases.push_back({sample, failing, sticky});
    return cases;
}

class FailureSweep : public ::testing::TestWithParam<SweepCase> {};

// For n = 1, 2, 3, ... the nth call of the failing kind fails (once, or from then on) while a
// whole text is read, until a run no longer reaches n. Allocations count from stdOpen on. Every
// run must end with allowed statuses, leave nothing live after stdClose, and leave the instance
// able to read the check text exactly as a fresh one does.
TEST_P(FailureSweep, EveryFailurePointIsSurvived) {
    const SweepCase &sweep = GetParam();
    const SampleText &sample = SampleTexts()[sweep.sample];
    const std::vector<std::string> &reference = CheckReference();
    const long kMaxN = 200000;
    long n = 1;
    for (; n < kMaxN && !HasFailure(); ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        TestHost host;
        Prepare(host, sample);
        if (sweep.failing == Failing::Allocation) host.FailAllocationAt(n, sweep.sticky);
        int32_t handle = host.Open();
        if (handle < 0) {
            EXPECT_EQ(handle, TPP_E_OPEN);
            EXPECT_TRUE(host.FailureReached());
            EXPECT_EQ(host.LiveBlocks(), 0u);
            EXPECT_TRUE(host.Faults().empty());
            continue;
        }
        ASSERT_LE(handle, 64);
        EXPECT_EQ(Command(handle, {"Ms", "65535"}), TPP_OK);
        long eventTarget = host.EventsHandedOut() + n;
        if (sweep.failing == Failing::Reallocation) host.FailReallocationAt(host.Reallocations() + n, sweep.sticky);
        if (sweep.failing == Failing::Event) host.FailEventAt(eventTarget, sweep.sticky);

        long bound = CallBound(sample.text);
        Reading run = ReadText(host, handle, sweep.sticky, bound, sweep.sticky);
        EXPECT_TRUE(run.ended || sweep.sticky) << "no end of text within " << bound << " calls";
        bool reached = sweep.failing == Failing::Event ? host.EventsHandedOut() >= eventTarget : host.FailureReached();

        host.FailAllocationAt(0);
        host.FailReallocationAt(0);
        host.FailEventAt(0);
        if (!run.ended) {
            EXPECT_TRUE(ReadText(host, handle, sweep.sticky, bound).ended) << "the text does not end";
        }
        EXPECT_EQ(ReadCheckText(host, handle, sweep.sticky), reference);

        EXPECT_EQ(M().close(handle), TPP_OK);
        EXPECT_EQ(host.LiveBlocks(), 0u);
        EXPECT_EQ(host.LiveEvents(), 0u);
        EXPECT_EQ(host.Faults(), std::vector<std::string>{});
        if (!reached) break;
    }
    EXPECT_LT(n, kMaxN) << "the sweep never ran out of failure points";
}

INSTANTIATE_TEST_SUITE_P(Samples, FailureSweep, ::testing::ValuesIn(AllSweeps()), SweepName);

// The sample texts themselves read completely without failures, so the sweeps start from a
// working reading.
TEST(FailureSweepSamples, ReadCompletelyWithoutFailures) {
    for (const SampleText &sample : SampleTexts()) {
        SCOPED_TRACE(sample.name);
        TestHost host;
        Prepare(host, sample);
        int32_t handle = host.Open();
        ASSERT_GT(handle, 0);
        Reading run = ReadText(host, handle, false, CallBound(sample.text));
        EXPECT_TRUE(run.ended);
        EXPECT_FALSE(run.messages.empty());
        EXPECT_EQ(host.Served(), sample.text.size());
        EXPECT_EQ(M().close(handle), TPP_OK);
        EXPECT_EQ(host.LiveBlocks(), 0u);
        EXPECT_TRUE(host.Faults().empty());
    }
}

// --- long inputs -----------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::string NonBlank(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!IsBlank(c)) out += c;
    return out;
}

// The message text without the in-band control sequences that the encoding inserts (DC1 codes
// of spell mode, quote, part of speech and P; SI codes of spelling and address pronunciation).
std::string WithoutInBandCodes(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x11' && i + 1 < text.size()) {
            char code = text[++i];
            if (code == '/' && i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '~')) ++i;
            if (code == '@' || code == 'P') ++i;
            continue;
        }
        if (text[i] == '\x0f') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string Concatenated(const Reading &run) {
    std::string all;
    for (const HostMessage &message : run.messages) all += message.text;
    return all;
}

// What the host heard, without blanks and in-band codes.
std::string Heard(const Reading &run) { return NonBlank(WithoutInBandCodes(Concatenated(run))); }

// Equality of long byte strings, reported at the first difference.
::testing::AssertionResult SameBytes(const std::string &expected, const std::string &actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    size_t from = at < 20 ? 0 : at - 20;
    return ::testing::AssertionFailure()
           << "expected " << expected.size() << " bytes, got " << actual.size() << "; first difference at " << at
           << "\n  expected ..." << Visible(expected.substr(from, 60)) << "\n  got      ..."
           << Visible(actual.substr(from, 60));
}

// Words without sentence punctuation; a single line end now and then, never a blank line.
std::string Words(size_t size, uint32_t seed) {
    static const char *const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                                         "hotel", "india", "juliet", "kilo", "lima", "mike", "november"};
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        text += kWords[(seed >> 16) % 14];
        text += ((seed >> 8) % 9 == 0) ? "\n" : " ";
    }
    return text;
}

constexpr size_t kMegabyte = 1 << 20;

class LongInput : public ::testing::Test {
protected:
    void SetUp() override {
        handle = host.Open();
        ASSERT_GT(handle, 0);
    }
    void TearDown() override {
        EXPECT_EQ(M().close(handle), TPP_OK);
        EXPECT_EQ(host.LiveBlocks(), 0u);
        EXPECT_EQ(host.LiveEvents(), 0u);
        EXPECT_TRUE(host.Faults().empty());
    }
    Reading Read(const std::string &text) {
        host.SetText(text);
        Reading run = ReadText(host, handle, false, 200000 + 4 * static_cast<long>(text.size()));
        EXPECT_TRUE(run.ended) << "the text did not end within " << run.calls << " calls";
        EXPECT_EQ(host.Served(), text.size());
        return run;
    }
    TestHost host;
    int32_t handle = 0;
};

TEST_F(LongInput, MegabyteOfWordsWithoutSentenceEnd) {
    std::string text = Words(kMegabyte, 1);
    EXPECT_TRUE(SameBytes(NonBlank(text), Heard(Read(text))));
}

TEST_F(LongInput, MegabyteInOneSpellRegion) {
    // Inside the regions every byte is copied unchanged, line ends and escape bytes included.
    std::string region = Words(kMegabyte, 2);
    for (size_t at = 5000; at < region.size(); at += 50000) region.insert(at, ESC + "R5");
    for (const char *tag : {"/+", "/~"}) {
        SCOPED_TRACE(tag);
        std::string text = ESC + tag + region + ESC + tag + " after the region.";
        EXPECT_TRUE(SameBytes(NonBlank(region) + "aftertheregion.", Heard(Read(text))));
    }
}

TEST_F(LongInput, MegabyteLineInTerminatorMode) {
    std::string line;
    while (line.size() < kMegabyte) line += "A sentence ends here. Another one, with a comma! And? ";
    std::string text = ESC + "M3" + line + "\nNext line\n";
    EXPECT_TRUE(SameBytes(NonBlank(line) + "Nextline", Heard(Read(text))));
}

TEST_F(LongInput, SixtyKilobytesSpelledOut) {
    // Each byte of the region becomes its character name and a space; the names come from
    // reading one unit first, so the big region must give exactly the unit's names repeated.
    const std::string spellOn = ESC + "\\SPELL=ON\\";
    const std::string unit = "the quick brown fox jumps over a lazy dog ";
    std::string names = Heard(Read(spellOn + unit));
    ASSERT_GT(names.size(), 2 * NonBlank(unit).size()) << "no expansion: " << Visible(names);

    size_t repeats = 60 * 1024 / unit.size();
    std::string region;
    for (size_t i = 0; i < repeats; ++i) region += unit;
    Reading run = Read(spellOn + region);
    std::string expected;
    for (size_t i = 0; i < repeats; ++i) expected += names;
    EXPECT_TRUE(SameBytes(expected, Heard(run)));
    // Nothing wraps: the length budget gives messages of a few hundred bytes all the way, none
    // empty, rather than a flood of tiny ones.
    size_t delivered = Concatenated(run).size();
    EXPECT_GE(delivered, expected.size());
    EXPECT_GE(run.messages.size(), delivered / TPP_MESSAGE_BUFFER_SIZE);
    EXPECT_LE(run.messages.size(), delivered / 300 + 10);
    for (size_t i = 0; i < run.messages.size(); ++i)
        ASSERT_FALSE(run.messages[i].text.empty()) << "message " << i << " of " << run.messages.size();
}

size_t Occurrences(const std::string &text, const std::string &what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

TEST_F(LongInput, EuroSignsAllExpanded) {
    // Spaced, and packed into one run of 480 (the dropped DEL bytes keep each token short).
    std::string spaced = "Prices ";
    for (int i = 0; i < 480; ++i) spaced += "\x80 ";
    std::string packed = "Packed ";
    for (int i = 0; i < 3; ++i) packed += std::string(160, '\x80') + "\x7f";
    for (const std::string &sentence : {spaced, packed}) {
        SCOPED_TRACE(sentence.substr(0, 6));
        std::string heard = Heard(Read(sentence + " total. Next sentence."));
        EXPECT_EQ(Occurrences(heard, "EUR"), 480u);
        EXPECT_EQ(heard.find('\x80'), std::string::npos);
        EXPECT_EQ(heard.substr(0, 6), sentence.substr(0, 6));
        const std::string tail = "total.Nextsentence.";
        ASSERT_GE(heard.size(), tail.size());
        EXPECT_EQ(heard.substr(heard.size() - tail.size()), tail);
    }
}

TEST_F(LongInput, OverlongWordDoesNotSwallowTheRest) {
    // A token above 256 bytes is dropped from the text; what follows it must still come.
    std::string word = std::string(299, 'x') + ".";
    std::string heard = Heard(Read("Start " + word + " More text follows here. And the end."));
    const std::string rest = "Moretextfollowshere.Andtheend.";
    EXPECT_TRUE(heard == "Start" + rest || heard == "Start" + word + rest) << Visible(heard);
}

TEST_F(LongInput, EmptyAndShortDictionaryAnswersKeepTheRest) {
    // Rows: the answer for "gone"; the empty plain answer is an exact case, the others are
    // prefixed answers too short for their prefix and suffix, or empty between them.
    const std::string before = "Words before ", after = " and after. The end.";
    struct Row {
        std::string answer;
        bool exact;
    } rows[] = {{"", true}, {"\x10" "a" "zz", true}, {"\x11" "a+" "zzz", true},
                {"\x10", false}, {"\x10" "a", false}, {"\x11" "ab", false}, {"\x11" "a+" "z", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(Visible(row.answer));
        host.AddWord("gone", row.answer);
        std::string heard = Heard(Read(before + "gone" + after));
        const std::string head = NonBlank(before), tail = NonBlank(after);
        if (row.exact) {
            EXPECT_EQ(heard, head + tail);
        } else {
            EXPECT_EQ(heard.substr(0, head.size()), head);
            ASSERT_GE(heard.size(), head.size() + tail.size());
            EXPECT_EQ(heard.substr(heard.size() - tail.size()), tail);
        }
    }
}

TEST_F(LongInput, PronunciationTagOfSeventyThousandBytes) {
    std::string body;
    while (body.size() < 70000) body += "t@m8to-";
    std::string heard = Heard(Read("Before " + ESC + "\\PRN=" + body + "\\ after the tag. End."));
    EXPECT_EQ(heard, "Beforeafterthetag.End.");
}

// An answer too long for any chunk is cut to what one holds, and a tag right behind it keeps
// its place on the text: the rest of the text is still read.
TEST_F(LongInput, AnswerLongerThanAChunkThenATag) {
    for (const std::string &prefix : {std::string(), std::string("\x10/")}) {
        SCOPED_TRACE(Visible(prefix));
        std::string body(65535 - 2 * prefix.size(), 'a');
        host.AddWord("huge", prefix + body + prefix);
        std::string heard = Heard(Read("huge" + ESC + "N7 more words follow. The end."));
        const std::string tail = "morewordsfollow.Theend.";
        ASSERT_GE(heard.size(), tail.size());
        EXPECT_EQ(heard.substr(heard.size() - tail.size()), tail);
        EXPECT_EQ(heard.substr(0, 60000), std::string(60000, 'a'));
    }
}

}  // namespace
