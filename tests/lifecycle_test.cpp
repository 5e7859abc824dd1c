// Instance lifecycle, callback tables and status codes through the exports of the real library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/test_host.h"

namespace {

const ModuleApi &M() { return Module(); }

// Closes every handle it opened when the test ends.
class Lifecycle : public ::testing::Test {
protected:
    int32_t Open(TestHost &host, int32_t count = TPP_TABLE_SIZE) {
        int32_t buffers = 0;
        int32_t handle = M().open(&buffers, host.callbacks, host.userData, count, nullptr, nullptr);
        EXPECT_EQ(buffers, 2);
        if (handle > 0) opened.push_back(handle);
        return handle;
    }
    void TearDown() override {
        for (int32_t handle : opened) M().close(handle);
    }
    int32_t GetStatus(int32_t handle) {
        MessageBuffers record{};
        record.count = 2;
        OutputEvent *events = reinterpret_cast<OutputEvent *>(this);  // must stay untouched or be set
        int32_t status = M().getMessage(handle, &record, &events);
        lastEventsUntouched = events == reinterpret_cast<OutputEvent *>(this);
        for (auto &slot : record.slots)
            if (slot.data) host.HostFree(slot.data);
        if (!lastEventsUntouched) host.FreeEvents(events);
        return status;
    }
    TestHost host;
    std::vector<int32_t> opened;
    bool lastEventsUntouched = false;
};

TEST_F(Lifecycle, BannerEndsWithTwoLineFeeds) {
    std::string banner = M().vers();
    ASSERT_GE(banner.size(), 2u);
    EXPECT_EQ(banner.substr(banner.size() - 2), "\n\n");
    EXPECT_EQ(banner.find("\n\n"), banner.size() - 2);
}

TEST_F(Lifecycle, BadHandlesAreRefusedByEveryExport) {
    const char *argv[] = {"get", "readmode"};
    char out[16];
    MessageBuffers record{};
    record.count = 2;
    OutputEvent *events = nullptr;
    for (int32_t handle : {0, 65, -1, 12345}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(M().close(handle), TPP_E_HANDLE);
        EXPECT_EQ(M().setResources(handle, host.callbacks, host.userData, 15), TPP_E_HANDLE);
        EXPECT_EQ(M().getMessage(handle, &record, &events), TPP_E_HANDLE);
        EXPECT_EQ(M().command(handle, 2, argv, sizeof out, out), TPP_E_HANDLE);
    }
    int32_t handle = Open(host);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(M().close(handle), TPP_OK);
    opened.clear();
    EXPECT_EQ(M().close(handle), TPP_E_HANDLE);  // an empty slot
    EXPECT_EQ(record.slots[0].data, nullptr);
}

TEST_F(Lifecycle, SixtyFourInstancesThenLowestFreeSlot) {
    std::vector<int32_t> handles;
    for (int i = 0; i < 64; ++i) handles.push_back(Open(host));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(handles[i], i + 1);
    int32_t buffers = 0;
    EXPECT_EQ(M().open(&buffers, host.callbacks, host.userData, 15, nullptr, nullptr), TPP_E_OPEN);
    EXPECT_EQ(buffers, 2);
    ASSERT_EQ(M().close(5), TPP_OK);
    opened.erase(opened.begin() + 4);
    EXPECT_EQ(Open(host), 5);
}

TEST_F(Lifecycle, IncompleteTablesFailTheOpen) {
    size_t live = host.LiveBlocks();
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
    oom.FailAllocationAt(1);
    EXPECT_EQ(Open(oom), TPP_E_OPEN);
    EXPECT_EQ(host.LiveBlocks(), live);
    EXPECT_EQ(Open(host), 1);  // no slot was taken by the failures
}

TEST_F(Lifecycle, CountSevenWithoutReaderReadsEmptyTexts) {
    host.callbacks[TPP_READ_TEXT] = nullptr;
    host.callbacks[TPP_USER_DICTIONARY] = nullptr;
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
    EXPECT_EQ(M().setResources(handle, broken.callbacks, broken.userData, 15), TPP_E_TABLE);
    EXPECT_EQ(GetStatus(handle), TPP_E_INVALID);
    EXPECT_TRUE(lastEventsUntouched);
    EXPECT_EQ(M().setResources(handle, host.callbacks, host.userData, 15), TPP_E_INVALID);
    const char *argv[] = {"get", "readmode"};
    char out[16] = {};
    EXPECT_EQ(M().command(handle, 2, argv, sizeof out, out), TPP_OK);  // settings still answer
    EXPECT_STREQ(out, "sentence");
    const char *reset[] = {"reset"};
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
    EXPECT_EQ(M().setResources(handle, host.callbacks, host.userData, 6), TPP_E_BUSY);
    EXPECT_EQ(M().close(handle), TPP_OK);  // closing in the middle of a text
    opened.clear();
    EXPECT_EQ(host.LiveBlocks(), 0u);
}

TEST_F(Lifecycle, ReaderIsNotCalledAfterEndUntilNextText) {
    host.SetText("");
    int32_t handle = Open(host);
    EXPECT_EQ(GetStatus(handle), TPP_E_END);
    long calls = host.ReaderCalls();
    EXPECT_GE(calls, 1);
    EXPECT_EQ(GetStatus(handle), TPP_E_END);  // a new text binds the stream anew
    EXPECT_GT(host.ReaderCalls(), calls);
}

TEST_F(Lifecycle, MemoryRulesOfTheTable) {
    host.SetText("A short text. And more.");
    int32_t handle = Open(host);
    host.ReadAll(handle);
    M().close(handle);
    opened.clear();
    EXPECT_EQ(host.LiveBlocks(), 0u);
    EXPECT_TRUE(host.Faults().empty());
    for (const auto &block : host.AllocationLog()) {
        EXPECT_TRUE(block.flags == 1 || block.flags == 2) << block.flags;
        if (block.flags == 1) {
            EXPECT_EQ(block.size, 1280u);
        }
    }
    EXPECT_GT(host.NullFrees(), 0);  // free must accept null blocks
}

TEST_F(Lifecycle, ExportsCarryTheirOrdinals) {
    if (!ExportByOrdinal(1)) GTEST_SKIP() << "no ordinals on this platform";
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
