// The buffer-offering host through the real module: the same messages as a host that takes fresh
// buffers and records for every message, one pair of buffers for a whole text, nothing left
// behind, and the module's refusal of a buffer that is too small.
#include "tools/host-kit/offering_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/sample_texts.h"
#include "tests/host/test_host.h"

namespace {

using host_kit::OfferedMessage;
using host_kit::OfferingHost;

struct Case {
    std::string name;
    std::string text;
    std::vector<size_t> pieces;
    bool stall = false;
    std::vector<SampleWord> words;
    const char *readMode = "sentence";
};

// A text served as one piece, without a dictionary.
Case Text(std::string name, std::string text) {
    Case c;
    c.name = std::move(name);
    c.text = std::move(text);
    return c;
}

void Prepare(TestHost &host, const Case &c) {
    host.SetText(c.text, c.pieces, c.stall);
    for (const SampleWord &word : c.words) host.AddWord(word.word, word.answer, word.result);
}

int32_t OpenIn(TestHost &host, const char *readMode) {
    int32_t handle = host.Open();
    const char *set[] = {"set", "readmode", readMode};
    if (handle > 0) Module().command(handle, 3, set, 0, nullptr);
    return handle;
}

// The plain host's reading: fresh buffers from the module and calloc'd records every message.
std::vector<HostMessage> ReadPlain(const Case &c) {
    TestHost host;
    Prepare(host, c);
    int32_t handle = OpenIn(host, c.readMode);
    std::vector<HostMessage> messages = host.ReadAll(handle);
    Module().close(handle);
    return messages;
}

HostMessage Copy(const OfferedMessage &m) {
    HostMessage message;
    message.status = m.status;
    message.text.assign(m.text ? m.text : "", static_cast<size_t>(m.length));
    if (m.counts) message.counts.assign(m.counts, m.counts + m.length);
    for (const OutputEvent *event = m.events; event; event = event->next) {
        message.events.push_back(*event);
        message.events.back().next = nullptr;
    }
    return message;
}

// Next until the end, as TestHost::ReadAll does: "no text now" answers retried, not kept.
// callsBeforeText: the calls up to the first message with text (all of them when none has text).
std::vector<HostMessage> ReadOffering(OfferingHost &offering, int32_t handle, long *events = nullptr,
                                      long *callsBeforeText = nullptr) {
    std::vector<HostMessage> messages;
    bool text = false;
    for (int stalls = 0; messages.size() < 100000;) {
        OfferedMessage m = offering.Next(handle);
        if (callsBeforeText && !text) ++*callsBeforeText;
        text = text || m.length > 0;
        if (events)
            for (const OutputEvent *event = m.events; event; event = event->next) ++*events;
        if (m.status == TPP_E_NO_INPUT && ++stalls <= 1000) continue;
        stalls = 0;
        messages.push_back(Copy(m));
        if (m.status != TPP_OK) break;
    }
    return messages;
}

void ExpectSameMessages(const std::vector<HostMessage> &expected, const std::vector<HostMessage> &got,
                        const std::string &name) {
    ASSERT_EQ(expected.size(), got.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(Describe(expected[i]), Describe(got[i])) << name << ", message " << i;
}

std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Prose with every few words a tag of some kind, abbreviations, initials, spelled words, mode
// switches and paragraph breaks, the same for every run.
std::string GeneratedText() {
    const char *words[] = {"the", "cat", "sat", "on", "Mr.", "Smith's", "mat,", "U.S.", "J.", "R.", "Tolkien",
                           "said:", "yes!", "why?", "e.g.", "no.", "42", "3.14", "(aside)", "\"quoted\"", "caf\xE9" "",
                           "a", "very", "long", "sentence", "ends."};
    const char *tags[] = {"\x1bR7", "\x1bI3", "\x1bN12", "\x1b\\PAU=200\\", "\x1b\\RATE=5\\", "\x1bV5", "\x1b/",
                          "\x1b\\SPELL=ON\\", "\x1b\\SPELL=OFF\\", "\x1bM1", "\x1bM2", "\x1b\\CHR=LOUD\\",
                          "\x1b\\SPK=F2\\", "\x1b" "B3", "\x1bH50", "\x1bW2"};
    std::mt19937 random(29);
    std::string text;
    while (text.size() < 200000) {
        unsigned pick = random() % 40;
        if (pick < 26)
            text += words[pick];
        else if (pick < 36)
            text += tags[random() % (sizeof tags / sizeof *tags)];
        else if (pick < 38)
            text += "\n\n";
        else
            text += ". ";
        text += ' ';
    }
    return text;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    std::vector<std::filesystem::path> examples;
    for (const auto &entry : std::filesystem::directory_iterator(TPP_SOURCE_DIR "/examples"))
        if (entry.path().extension() == ".txt") examples.push_back(entry.path());
    std::sort(examples.begin(), examples.end());
    for (const auto &path : examples) cases.push_back(Text(path.filename().string(), ReadFile(path)));
    for (const SampleText &sample : SampleTexts()) {
        Case c = Text(sample.name, sample.text);
        c.pieces = sample.pieces;
        c.stall = sample.stall;
        c.words = sample.words;
        cases.push_back(c);
    }
    for (const char *mode : {"sentence", "word", "spell", "terminator"}) {
        Case generated = Text(std::string("generated, ") + mode, GeneratedText());
        generated.readMode = mode;
        cases.push_back(generated);
    }
    Case paused = Text("generated, 7-byte pieces with pauses", GeneratedText().substr(0, 20000));
    paused.pieces = {7};
    paused.stall = true;
    cases.push_back(paused);
    return cases;
}

// The comparison below reads the examples folder: it must find them.
TEST(OfferingHost, FindsTheExamples) {
    size_t examples = 0;
    for (const Case &c : Cases()) examples += c.name.size() > 4 && c.name.compare(c.name.size() - 4, 4, ".txt") == 0;
    EXPECT_GE(examples, 10u);
}

// Every text, in one instance after another: the same messages as the plain host, the module
// allocating the two buffers once for all of them, and every record coming back to the list.
TEST(OfferingHost, GivesThePlainHostsMessagesWithOnePairOfBuffers) {
    for (const Case &c : Cases()) {
        std::vector<HostMessage> expected = ReadPlain(c);
        ASSERT_FALSE(expected.empty()) << c.name;
        TestHost host;
        Prepare(host, c);
        OfferingHost offering(Module().getMessage);
        offering.Install(host);
        int32_t handle = OpenIn(host, c.readMode);
        ASSERT_GT(handle, 0);
        long events = 0, callsBeforeText = 0;
        std::vector<HostMessage> got = ReadOffering(offering, handle, &events, &callsBeforeText);
        ExpectSameMessages(expected, got, c.name);
        EXPECT_EQ(got.back().status, TPP_E_END) << c.name;

        // The module allocates the two buffers on every call until a message has text (it
        // releases them again when the call has none), and never after it.
        long messageBuffers = 0;
        for (const TestHost::Block &block : host.AllocationLog()) messageBuffers += block.flags == TPP_ALLOC_MESSAGE_BUFFER;
        bool anyText = std::any_of(got.begin(), got.end(), [](const HostMessage &m) { return !m.text.empty(); });
        EXPECT_EQ(messageBuffers, 2 * callsBeforeText) << c.name;
        EXPECT_EQ(offering.BuffersHeld(), anyText ? 2 : 0) << c.name;
        // The -5 call brought no records, and those of the last message went back to the list.
        EXPECT_EQ(offering.SpareEventRecords(), offering.EventRecords()) << c.name;
        if (events > static_cast<long>(OfferingHost::kRecordsPerBlock)) {
            EXPECT_LT(offering.EventRecords(), static_cast<size_t>(events)) << c.name;
        }

        Module().close(handle);
        EXPECT_EQ(host.LiveBlocks(), static_cast<size_t>(offering.BuffersHeld())) << c.name;
        offering.Release();
        EXPECT_EQ(host.LiveBlocks(), 0u) << c.name;
        EXPECT_EQ(offering.EventRecords(), 0u) << c.name;
        EXPECT_TRUE(host.Faults().empty()) << c.name << ": " << host.Faults().front();
    }
}

// One pair of buffers serves text after text of the same instance.
TEST(OfferingHost, KeepsItsBuffersFromTextToText) {
    TestHost host;
    OfferingHost offering(Module().getMessage);
    offering.Install(host);
    int32_t handle = OpenIn(host, "sentence");
    ASSERT_GT(handle, 0);
    Case first = Text("first", "One. Two \x1bR5three.\n"), second = Text("second", "Four \x1bN7five. Six.");
    for (const Case *c : {&first, &second}) {
        host.SetText(c->text);
        ExpectSameMessages(ReadPlain(*c), ReadOffering(offering, handle), c->name);
    }
    long messageBuffers = 0;
    for (const TestHost::Block &block : host.AllocationLog()) messageBuffers += block.flags == TPP_ALLOC_MESSAGE_BUFFER;
    EXPECT_EQ(messageBuffers, 2);
    Module().close(handle);
    offering.Release();
    EXPECT_EQ(host.LiveBlocks(), 0u);
}

// Buffers offered back while the table keeps its own newEvent: the records are the caller's, the
// free list is not used, and the messages are the same.
TEST(OfferingHost, OffersBuffersBesideTheTablesOwnEvents) {
    Case c = Text("generated", GeneratedText().substr(0, 30000));
    std::vector<HostMessage> expected = ReadPlain(c);
    TestHost host;
    Prepare(host, c);
    OfferingHost offering(Module().getMessage);
    offering.ReleaseBuffersThrough(host);
    int32_t handle = OpenIn(host, c.readMode);
    std::vector<HostMessage> got;
    for (;;) {
        OfferedMessage m = offering.Next(handle);
        got.push_back(Copy(m));
        host.FreeEvents(m.events);
        if (m.status != TPP_OK) break;
    }
    ExpectSameMessages(expected, got, c.name);
    EXPECT_EQ(offering.EventRecords(), 0u);
    EXPECT_EQ(host.LiveEvents(), 0u);
    EXPECT_EQ(host.LiveBlocksWithFlags(TPP_ALLOC_MESSAGE_BUFFER), 2u);
    Module().close(handle);
    offering.Release();
    EXPECT_EQ(host.LiveBlocks(), 0u);
    EXPECT_TRUE(host.Faults().empty());
}

// The host's own buffers, of the interface's size or larger, give the same messages; the module
// allocates none.
TEST(OfferingHost, OffersItsOwnBuffers) {
    Case c = Text("generated", GeneratedText().substr(0, 30000));
    std::vector<HostMessage> expected = ReadPlain(c);
    for (int32_t capacity : {int32_t{TPP_MESSAGE_BUFFER_SIZE}, int32_t{4096}}) {
        TestHost host;
        Prepare(host, c);
        OfferingHost offering(Module().getMessage, capacity);
        offering.Install(host);
        int32_t handle = OpenIn(host, "sentence");
        ExpectSameMessages(expected, ReadOffering(offering, handle), "capacity " + std::to_string(capacity));
        EXPECT_EQ(host.LiveBlocksWithFlags(TPP_ALLOC_MESSAGE_BUFFER), 0u);
        EXPECT_EQ(offering.BuffersHeld(), 2);
        Module().close(handle);
        EXPECT_EQ(host.LiveBlocks(), 0u);
    }
}

// A buffer one byte short is refused with -8 on every call, the text staying in progress, and
// the module allocates nothing in its place.
TEST(OfferingHost, BufferTooSmallIsRefused) {
    TestHost host;
    host.SetText("Hello world. Second sentence.");
    OfferingHost offering(Module().getMessage, TPP_MESSAGE_BUFFER_SIZE - 1);
    offering.Install(host);
    int32_t handle = OpenIn(host, "sentence");
    for (int i = 0; i < 3; ++i) {
        OfferedMessage m = offering.Next(handle);
        EXPECT_EQ(m.status, TPP_E_BUFFER);
        EXPECT_EQ(m.length, 0);
        EXPECT_EQ(m.events, nullptr);
    }
    EXPECT_EQ(host.LiveBlocksWithFlags(TPP_ALLOC_MESSAGE_BUFFER), 0u);
    EXPECT_EQ(host.Served(), 0u);
    // The text is still in progress: the table cannot change.
    EXPECT_EQ(Module().setResources(handle, host.callbacks, host.userData, TPP_TABLE_SIZE), TPP_E_BUSY);
    Module().close(handle);
    offering.Release();
    EXPECT_EQ(host.LiveBlocks(), 0u);
}

// The module cannot allocate the first buffer, or the second: -8, the one it got stays with the
// host and is offered next time, and the text then reads as the plain host reads it.
TEST(OfferingHost, BufferNotObtainableThenRecovered) {
    Case c = Text("two sentences", "Hello \x1bR5world. Second \x1bN3sentence.");
    std::vector<HostMessage> expected = ReadPlain(c);
    // Where the module asks for the two buffers in a clean run.
    std::vector<long> bufferRequests;
    {
        TestHost host;
        Prepare(host, c);
        int32_t handle = OpenIn(host, c.readMode);
        host.ReadAll(handle);
        Module().close(handle);
        std::vector<TestHost::Block> log = host.AllocationLog();
        for (size_t i = 0; i < log.size() && bufferRequests.size() < 2; ++i)
            if (log[i].flags == TPP_ALLOC_MESSAGE_BUFFER) bufferRequests.push_back(static_cast<long>(i) + 1);
    }
    ASSERT_EQ(bufferRequests.size(), 2u);
    for (int slot = 0; slot < 2; ++slot) {
        TestHost host;
        Prepare(host, c);
        host.FailAllocationAt(bufferRequests[slot]);
        OfferingHost offering(Module().getMessage);
        offering.Install(host);
        int32_t handle = OpenIn(host, c.readMode);
        OfferedMessage refused = offering.Next(handle);
        EXPECT_EQ(refused.status, TPP_E_BUFFER) << "slot " << slot;
        EXPECT_EQ(offering.BuffersHeld(), slot) << "slot " << slot;
        ExpectSameMessages(expected, ReadOffering(offering, handle), "after a refused slot " + std::to_string(slot));
        Module().close(handle);
        offering.Release();
        EXPECT_EQ(host.LiveBlocks(), 0u) << "slot " << slot;
        EXPECT_TRUE(host.Faults().empty());
    }
}

// Records delivered in one message are reused, zeroed, for the next: the module never writes
// the link of a list's last record, so one left over from an earlier message would show here.
TEST(OfferingHost, ReusedRecordsCarryNoOldLinks) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "Word \x1bN" + std::to_string(i + 1) + " \x1b\\PAU=20\\ more. ";
    Case c = Text("bookmarks", text);
    std::vector<HostMessage> expected = ReadPlain(c);
    TestHost host;
    Prepare(host, c);
    OfferingHost offering(Module().getMessage);
    offering.Install(host);
    int32_t handle = OpenIn(host, c.readMode);
    long events = 0;
    ExpectSameMessages(expected, ReadOffering(offering, handle, &events), c.name);
    EXPECT_GT(events, 600);
    EXPECT_EQ(offering.EventRecords(), OfferingHost::kRecordsPerBlock);
    Module().close(handle);
}

// A faulty module's list that runs in a circle goes back to the free list once, record by
// record, and the next call does not hang on it.
host_kit::CallbackTable *gCircleTable = nullptr;

int32_t TPP_CALL CircularMessage(int32_t, MessageBuffers *, OutputEvent **events) {
    auto newEvent = reinterpret_cast<TppNewEventFn>(gCircleTable->callbacks[TPP_NEW_EVENT]);
    OutputEvent *first = newEvent(gCircleTable->userData[TPP_NEW_EVENT]);
    OutputEvent *second = newEvent(gCircleTable->userData[TPP_NEW_EVENT]);
    OutputEvent *third = newEvent(gCircleTable->userData[TPP_NEW_EVENT]);
    first->kind = second->kind = third->kind = TPP_EVENT_HEADER;
    first->next = second;
    second->next = third;
    third->next = first;
    *events = first;
    return TPP_E_NO_INPUT;
}

TEST(OfferingHost, ListInACircleComesBackOnce) {
    host_kit::CallbackTable table;
    gCircleTable = &table;
    OfferingHost offering(&CircularMessage);
    offering.Install(table);
    for (int call = 0; call < 3; ++call) offering.Next(1);
    EXPECT_EQ(offering.EventRecords(), OfferingHost::kRecordsPerBlock);
    EXPECT_EQ(offering.SpareEventRecords(), OfferingHost::kRecordsPerBlock - 3);
    gCircleTable = nullptr;
}

}  // namespace
