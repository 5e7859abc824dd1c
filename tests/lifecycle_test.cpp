// Instance lifecycle, callback tables and status codes through the exports of the real library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/test_host.h"

namespace {

// Exercises opening, table changes, reading and closing through the exports, checking both the
// status codes and what is left in the host's allocator. The Lifecycle fixture supplies a tracking
// host and a list of handles that TearDown closes, so a test that closes one itself takes it off
// the list. StateMachine builds on this: it brings a fresh instance into a given state, performs
// one action and infers the resulting state from two probes. Several tests expect exact handle
// numbers, so a handle left open would disturb later tests in the same process.
const ModuleApi &M() { return Module(); }

// Closes every handle it opened when the test ends.
class Lifecycle : public ::testing::Test {
protected:
    // Only positive handles are recorded, so an expected failure needs no cleanup. The buffer
    // count is checked on refused opens as well: it must be 2 either way.
    int32_t Open(TestHost &host, int32_t count = TPP_TABLE_SIZE) {
        int32_t buffers = 0;
        int32_t handle = M().open(&buffers, host.callbacks, host.userData, count, nullptr, nullptr);
        EXPECT_EQ(buffers, 2);
        if (handle > 0) opened.push_back(handle);
        return handle;
    }
    // The host member is still alive here, so the module can return its blocks through the host's
    // callbacks. A TestHost local to a test body is already destroyed by now; an instance opened
    // on one has to be closed inside the test.
    void TearDown() override {
        for (int32_t handle : opened) M().close(handle);
    }
    int32_t GetStatus(int32_t handle) {
        MessageBuffers record{};
        record.count = 2;
        // The fixture's own address serves as a marker that is no event record, so finding it
        // unchanged afterwards shows that the export did not write the pointer.
        OutputEvent *events = reinterpret_cast<OutputEvent *>(this);  // must stay untouched or be set
        int32_t status = M().getMessage(handle, &record, &events);
        lastEventsUntouched = events == reinterpret_cast<OutputEvent *>(this);
        for (auto &slot : record.slots)
            if (slot.data) host.HostFree(slot.data);
        // Skipped for the marker, which would otherwise be walked and freed as an event. Buffers
        // and events go back to the member host, so the handle must have been opened with that
        // host.
        if (!lastEventsUntouched) host.FreeEvents(events);
        return status;
    }
    TestHost host;
    std::vector<int32_t> opened;
    // Describes the latest GetStatus call only.
    bool lastEventsUntouched = false;
};

TEST_F(Lifecycle, BannerEndsWithTwoLineFeeds) {
    std::string banner = M().vers();
    ASSERT_GE(banner.size(), 2u);
    EXPECT_EQ(banner.substr(banner.size() - 2), "\n\n");
    // The first blank line must be the final one. A banner ending in three line feeds passes the
    // check above but fails here, as the pair is then found one position earlier.
    EXPECT_EQ(banner.find("\n\n"), banner.size() - 2);
}

TEST_F(Lifecycle, BadHandlesAreRefusedByEveryExport) {
    const char *argv[] = {"get", "readmode"};
    char out[16];
    MessageBuffers record{};
    record.count = 2;
    OutputEvent *events = nullptr;
    // Valid handles run from 1 to 64, so 0 and 65 are the nearest values outside on either side.
    for (int32_t handle : {0, 65, -1, 12345}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(M().close(handle), TPP_E_HANDLE);
        // The table itself is complete, so the handle is the only thing that can be refused.
        EXPECT_EQ(M().setResources(handle, host.callbacks, host.userData, 15), TPP_E_HANDLE);
        EXPECT_EQ(M().getMessage(handle, &record, &events), TPP_E_HANDLE);
        EXPECT_EQ(M().command(handle, 2, argv, sizeof out, out), TPP_E_HANDLE);
    }
    int32_t handle = Open(host);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(M().close(handle), TPP_OK);
    opened.clear();
    EXPECT_EQ(M().close(handle), TPP_E_HANDLE);  // an empty slot
    // The same record went through every refused getMessage call above and must not have gained a
    // buffer.
    EXPECT_EQ(record.slots[0].data, nullptr);
}

TEST_F(Lifecycle, SixtyFourInstancesThenLowestFreeSlot) {
    std::vector<int32_t> handles;
    for (int i = 0; i < 64; ++i) handles.push_back(Open(host));
    // Slots are handed out in ascending order from 1, which holds only if no instance is open when
    // the test begins.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(handles[i], i + 1);
    int32_t buffers = 0;
    EXPECT_EQ(M().open(&buffers, host.callbacks, host.userData, 15, nullptr, nullptr), TPP_E_OPEN);
    EXPECT_EQ(buffers, 2);
    ASSERT_EQ(M().close(5), TPP_OK);
    // Handle 5 sits at index 4. It leaves the list because the reopening below records 5 again,
    // and TearDown would otherwise close it twice.
    opened.erase(opened.begin() + 4);
    EXPECT_EQ(Open(host), 5);
}

TEST_F(Lifecycle, IncompleteTablesFailTheOpen) {
    size_t live = host.LiveBlocks();
    // Six entries are one short of the smallest table accepted; the next test opens with seven.
    EXPECT_EQ(Open(host, 6), TPP_E_OPEN);
    TestHost noRealloc;
    noRealloc.callbacks[TPP_REALLOCATE] = nullptr;
    EXPECT_EQ(Open(noRealloc), TPP_E_OPEN);
    TestHost noCompanion;
    noCompanion.callbacks[TPP_EVENT_COMPANION] = nullptr;
    EXPECT_EQ(Open(noCompanion), TPP_E_OPEN);
    EXPECT_EQ(noCompanion.LiveBlocks(), 0u);  // its settings record was freed again
    TestHost noAllocate;
    noAllocate.callbacks[TPP_ALLOCATE] = nullptr;
    EXPECT_EQ(Open(noAllocate), TPP_E_OPEN);
    TestHost oom;
    // This table is complete, so the refused first allocation is the only cause of the failure.
    oom.FailAllocationAt(1);
    EXPECT_EQ(Open(oom), TPP_E_OPEN);
    EXPECT_EQ(host.LiveBlocks(), live);
    EXPECT_EQ(Open(host), 1);  // no slot was taken by the failures
}

TEST_F(Lifecycle, CountSevenWithoutReaderReadsEmptyTexts) {
    // Reader and dictionary are optional: the open below succeeds without them, and without a
    // reader each text is empty.
    host.callbacks[TPP_READ_TEXT] = nullptr;
    host.callbacks[TPP_USER_DICTIONARY] = nullptr;
    // Entries from index 7 on lie beyond the count passed. The address is not callable, so a
    // module that used one of them would crash rather than pass unnoticed.
    for (int i = 7; i < 15; ++i) host.callbacks[i] = reinterpret_cast<TppCallback>(0x1);  // never used
    int32_t handle = Open(host, 7);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(GetStatus(handle), TPP_E_END);
    EXPECT_EQ(GetStatus(handle), TPP_E_END);
}

TEST_F(Lifecycle, ShortTableKeepsOldOneAndBlocksReading) {
    int32_t handle = Open(host);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(M().setResources(handle, host.callbacks, host.userData, 6), TPP_E_TABLE);
    // The refused table still has an effect: reading is blocked until a full table arrives, which
    // the next setResources call supplies.
    EXPECT_EQ(GetStatus(handle), TPP_E_TABLE);
    EXPECT_TRUE(lastEventsUntouched);
    EXPECT_EQ(M().setResources(handle, host.callbacks, host.userData, 15), TPP_OK);
    host.SetText("");
    EXPECT_EQ(GetStatus(handle), TPP_E_END);
}

TEST_F(Lifecycle, TableWithoutMandatoryCallbackFailsForGood) {
    int32_t handle = Open(host);
    TestHost broken;
    broken.callbacks[TPP_EVENT_COMPANION] = nullptr;
    // The status is the same as for a short table, but the outcome differs: here a later full
    // table is refused as well, and only close and reading settings still work.
    EXPECT_EQ(M().setResources(handle, broken.callbacks, broken.userData, 15), TPP_E_TABLE);
    EXPECT_EQ(GetStatus(handle), TPP_E_INVALID);
    EXPECT_TRUE(lastEventsUntouched);
    EXPECT_EQ(M().setResources(handle, host.callbacks, host.userData, 15), TPP_E_INVALID);
    const char *argv[] = {"get", "readmode"};
    char out[16] = {};
    EXPECT_EQ(M().command(handle, 2, argv, sizeof out, out), TPP_OK);  // settings still answer
    EXPECT_STREQ(out, "sentence");
    const char *reset[] = {"reset"};
    // Reading a setting works in this state, but resetting does not.
    EXPECT_EQ(M().command(handle, 1, reset, 0, nullptr), TPP_E_INVALID);
    EXPECT_EQ(M().close(handle), TPP_OK);
    opened.clear();
}

TEST_F(Lifecycle, TableCannotChangeWhileReading) {
    host.SetText("One. Two. Three.");
    host.SetPieceLimit(0);  // the reader has nothing yet: the text stays in progress
    int32_t handle = Open(host);
    EXPECT_EQ(GetStatus(handle), TPP_E_NO_INPUT);
    EXPECT_EQ(M().setResources(handle, host.callbacks, host.userData, 15), TPP_E_BUSY);
    // Being busy is tested before the table's length, so a short table gets the busy answer too
    // and does not block the reading in progress.
    EXPECT_EQ(M().setResources(handle, host.callbacks, host.userData, 6), TPP_E_BUSY);
    EXPECT_EQ(M().close(handle), TPP_OK);  // closing in the middle of a text
    opened.clear();
    // Closing must return everything held for the unfinished text.
    EXPECT_EQ(host.LiveBlocks(), 0u);
}

TEST_F(Lifecycle, ReaderIsNotCalledAfterEndUntilNextText) {
    host.SetText("");
    int32_t handle = Open(host);
    EXPECT_EQ(GetStatus(handle), TPP_E_END);
    long calls = host.ReaderCalls();
    EXPECT_GE(calls, 1);
    EXPECT_EQ(GetStatus(handle), TPP_E_END);  // a new text binds the stream anew
    // The first end does not finish the instance: the next call starts another text and has to ask
    // the reader again.
    EXPECT_GT(host.ReaderCalls(), calls);
}

TEST_F(Lifecycle, MemoryRulesOfTheTable) {
    host.SetText("A short text. And more.");
    int32_t handle = Open(host);
    host.ReadAll(handle);
    M().close(handle);
    opened.clear();
    // ReadAll has already freed the buffers it received, so a block still live here is one the
    // module kept after close.
    EXPECT_EQ(host.LiveBlocks(), 0u);
    EXPECT_TRUE(host.Faults().empty());
    // The log holds allocate requests only; sizes asked for through reallocate are not checked.
    for (const auto &block : host.AllocationLog()) {
        EXPECT_TRUE(block.flags == 1 || block.flags == 2) << block.flags;
        // Requests with flag 1 must have exactly this size, while those with flag 2 may have any.
        if (block.flags == 1) {
            EXPECT_EQ(block.size, 1280u);
        }
    }
    EXPECT_GT(host.NullFrees(), 0);  // free must accept null blocks
}

// The state machine of an instance as the exports drive it: every export in every state, with
// the status it answers and the state it leaves. The reader has nothing to give, so a text once
// started stays in progress. (Ended, which only a text's last events without text of their own
// reach, is not in the table.)
enum class State { NoResources, Ready, Reading, Failed, Closed };
// A short table passes too few entries; an incomplete one has the full count but lacks a mandatory
// callback. They are separate actions because the first can be recovered from and the second
// cannot.
enum class Action { Get, FullTable, ShortTable, IncompleteTable, Reset, Close };

// Indexed by the enumerator's value, so the strings must stay in the order of State, and a new
// state needs its name at the same place.
const char *Name(State state) {
    static const char *const kNames[] = {"NoResources", "Ready", "Reading", "Failed", "Closed"};
    return kNames[static_cast<int>(state)];
}
// Bound to the order of Action in the same way.
const char *Name(Action action) {
    static const char *const kNames[] = {"get", "full table", "short table", "incomplete table", "reset", "close"};
    return kNames[static_cast<int>(action)];
}

// One row of the expected behaviour: the status the action must return in the state from, and the
// state that must follow.
struct Transition {
    State from;
    Action action;
    int32_t status;
    State to;
};

class StateMachine : public Lifecycle {
protected:
    // A fresh instance in the state; 0 when it cannot be had.
    int32_t OpenIn(State state) {
        host.SetText("One. Two.");
        // With no pieces allowed, the reader answers that it has no text now, never that the text
        // has ended. A get therefore moves a ready instance to Reading and cannot finish the text.
        host.SetPieceLimit(0);
        int32_t handle = Open(host);
        if (handle <= 0) return 0;
        switch (state) {
            case State::NoResources:
                // Each preparing step checks its own status. If it does not answer as expected,
                // the 0 returned stops the test at the caller's assertion instead of probing an
                // instance in the wrong state.
                if (M().setResources(handle, host.callbacks, host.userData, 6) != TPP_E_TABLE) return 0;
                break;
            case State::Reading:
                if (GetStatus(handle) != TPP_E_NO_INPUT) return 0;
                break;
            case State::Failed:
                if (Do(handle, Action::IncompleteTable) != TPP_E_TABLE) return 0;
                break;
            // A newly opened instance is already Ready, so that state needs no step.
            default:
                break;
        }
        return handle;
    }
    int32_t Do(int32_t handle, Action action) {
        TppCallback incomplete[TPP_TABLE_SIZE];
        // The callback is removed from a copy, because the host's own table must stay complete for
        // the full-table action and for the probe that follows.
        std::memcpy(incomplete, host.callbacks, sizeof incomplete);
        incomplete[TPP_EVENT_COMPANION] = nullptr;
        const char *reset[] = {"reset"};
        switch (action) {
            case Action::Get: return GetStatus(handle);
            case Action::FullTable: return M().setResources(handle, host.callbacks, host.userData, TPP_TABLE_SIZE);
            case Action::ShortTable: return M().setResources(handle, host.callbacks, host.userData, 6);
            case Action::IncompleteTable: return M().setResources(handle, incomplete, host.userData, TPP_TABLE_SIZE);
            case Action::Reset: return M().command(handle, 1, reset, 0, nullptr);
            case Action::Close: return M().close(handle);
        }
        return 0;
    }
    // The state, told apart by what the exports answer in it; probing changes it.
    State StateOf(int32_t handle, bool byTable) {
        if (byTable) {
            // A full table is accepted in both Ready and NoResources, so this probe cannot
            // separate them, but it does tell Reading from Ready by the busy answer.
            switch (M().setResources(handle, host.callbacks, host.userData, TPP_TABLE_SIZE)) {
                case TPP_E_INVALID: return State::Failed;
                case TPP_E_BUSY: return State::Reading;
                case TPP_E_HANDLE: return State::Closed;
                default: return State::Ready;  // or NoResources: the other probe tells
            }
        }
        // Reading a message separates NoResources from the rest, but answers alike in Ready and
        // Reading, since it starts a text in the first and continues it in the second.
        switch (GetStatus(handle)) {
            case TPP_E_TABLE: return State::NoResources;
            case TPP_E_INVALID: return State::Failed;
            case TPP_E_HANDLE: return State::Closed;
            default: return State::Reading;  // or Ready, which starts the text: the other probe tells
        }
    }
};

TEST_F(StateMachine, EveryExportInEveryState) {
    using S = State;
    using A = Action;
    // Six actions in each of four starting states make 24 rows; Closed occurs only as a result. A
    // new action needs a row for each starting state, as nothing checks that the table is
    // complete.
    const Transition table[] = {
        {S::NoResources, A::Get, TPP_E_TABLE, S::NoResources},
        {S::NoResources, A::FullTable, TPP_OK, S::Ready},
        {S::NoResources, A::ShortTable, TPP_E_TABLE, S::NoResources},
        {S::NoResources, A::IncompleteTable, TPP_E_TABLE, S::Failed},
        {S::NoResources, A::Reset, TPP_E_INVALID, S::NoResources},
        {S::NoResources, A::Close, TPP_OK, S::Closed},
        {S::Ready, A::Get, TPP_E_NO_INPUT, S::Reading},
        {S::Ready, A::FullTable, TPP_OK, S::Ready},
        {S::Ready, A::ShortTable, TPP_E_TABLE, S::NoResources},
        {S::Ready, A::IncompleteTable, TPP_E_TABLE, S::Failed},
        {S::Ready, A::Reset, TPP_OK, S::Ready},
        {S::Ready, A::Close, TPP_OK, S::Closed},
        {S::Reading, A::Get, TPP_E_NO_INPUT, S::Reading},
        {S::Reading, A::FullTable, TPP_E_BUSY, S::Reading},
        {S::Reading, A::ShortTable, TPP_E_BUSY, S::Reading},
        {S::Reading, A::IncompleteTable, TPP_E_BUSY, S::Reading},
        {S::Reading, A::Reset, TPP_OK, S::Reading},
        {S::Reading, A::Close, TPP_OK, S::Closed},
        {S::Failed, A::Get, TPP_E_INVALID, S::Failed},
        {S::Failed, A::FullTable, TPP_E_INVALID, S::Failed},
        {S::Failed, A::ShortTable, TPP_E_INVALID, S::Failed},
        {S::Failed, A::IncompleteTable, TPP_E_INVALID, S::Failed},
        {S::Failed, A::Reset, TPP_E_INVALID, S::Failed},
        {S::Failed, A::Close, TPP_OK, S::Closed},
    };
    for (const Transition &t : table) {
        SCOPED_TRACE(testing::Message() << Name(t.action) << " in " << Name(t.from));
        // Each probe tells two states apart that the other cannot; each gets an instance of its own.
        std::vector<State> seen;
        for (bool byTable : {false, true}) {
            int32_t handle = OpenIn(t.from);
            ASSERT_GT(handle, 0);
            EXPECT_EQ(Do(handle, t.action), t.status);
            // After a row ending in Ready the probes give Reading and Ready, which together mean
            // Ready. After NoResources they give NoResources and Ready, and the first one decides;
            // for Reading, Failed and Closed both agree.
            seen.push_back(StateOf(handle, byTable));
            // For the close rows this is a second close of the same handle, so its status is not
            // checked.
            M().close(handle);
        }
        // A started text (Ready or Reading) by the message, a free table (Ready or NoResources)
        // by the table: both, Ready.
        State to = seen[0] == S::Reading && seen[1] == S::Ready ? S::Ready : seen[0];
        // Compared by name so that a failure prints readable states.
        EXPECT_STREQ(Name(to), Name(t.to)) << "probes: " << Name(seen[0]) << ", " << Name(seen[1]);
    }
    // Each handle was closed inside the loop, so TearDown has nothing left to do. If an assertion
    // ends the test early, the list is still filled and TearDown closes the rest.
    opened.clear();
    EXPECT_EQ(host.LiveBlocks(), 0u);
}

TEST_F(Lifecycle, ExportsCarryTheirOrdinals) {
    // Ordinal 1 doubles as the test for platform support, so a null there skips the test instead
    // of failing it.
    if (!ExportByOrdinal(1)) GTEST_SKIP() << "no ordinals on this platform";
    // Comparing addresses shows that the lookup by ordinal and the lookup by name lead to the same
    // function.
    EXPECT_EQ(ExportByOrdinal(1), reinterpret_cast<void *>(M().close));
    EXPECT_EQ(ExportByOrdinal(2), reinterpret_cast<void *>(M().command));
    EXPECT_EQ(ExportByOrdinal(3), reinterpret_cast<void *>(M().getMessage));
    EXPECT_EQ(ExportByOrdinal(4), reinterpret_cast<void *>(M().open));
    EXPECT_EQ(ExportByOrdinal(5), reinterpret_cast<void *>(M().setResources));
    EXPECT_EQ(ExportByOrdinal(6), reinterpret_cast<void *>(M().vers));
    EXPECT_EQ(ExportByOrdinal(97), reinterpret_cast<void *>(M().registerServer));
    EXPECT_EQ(ExportByOrdinal(98), reinterpret_cast<void *>(M().unregisterServer));
}

}  // namespace
