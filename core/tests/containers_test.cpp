// TextBuffer and MarkerList: growth, compaction, hand-over and freeing, all through the host.
#include <gtest/gtest.h>

#include <string>

#include "core/marker.h"
#include "core/text_buffer.h"
#include "tests/host/resource_table.h"
#include "tests/host/test_host.h"

namespace {

class Containers : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(host.LiveBlocks(), 0u);
        EXPECT_TRUE(host.Faults().empty());
    }
    TestHost host;
    ResourceTable table = TableOf(host);
};

TEST_F(Containers, BufferGrowsInWholeBlocks) {
    TextBuffer *buffer = CreateTextBuffer(table);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(IsEmpty(buffer));
    EXPECT_EQ(Remaining(buffer), 0);

    ASSERT_TRUE(Append(buffer, table, "abc"));
    EXPECT_EQ(buffer->capacity, 256);
    EXPECT_EQ(Remaining(buffer), 3);
    EXPECT_FALSE(IsEmpty(buffer));

    ASSERT_TRUE(Append(buffer, table, std::string(252, 'x').c_str()));  // 255 bytes fit 256
    EXPECT_EQ(buffer->capacity, 256);
    ASSERT_TRUE(Append(buffer, table, "y"));
    EXPECT_EQ(buffer->capacity, 512);
    EXPECT_EQ(std::string(buffer->text), "abc" + std::string(252, 'x') + "y");
    DestroyTextBuffer(table, &buffer);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(Containers, EmptyAppendAllocatesFirstBlock) {
    TextBuffer *buffer = CreateTextBuffer(table);
    ASSERT_TRUE(Append(buffer, table, ""));
    EXPECT_EQ(buffer->capacity, 256);
    EXPECT_TRUE(IsEmpty(buffer));
    EXPECT_EQ(Remaining(buffer), 0);
    DestroyTextBuffer(table, &buffer);
}

TEST_F(Containers, AppendCompactsBeforeGrowing) {
    TextBuffer *buffer = CreateTextBuffer(table);
    ASSERT_TRUE(Append(buffer, table, std::string(300, 'a').c_str()));
    ASSERT_EQ(buffer->capacity, 512);
    char sink[100];
    EXPECT_EQ(Take(buffer, sink, 100), 100);
    ASSERT_TRUE(Append(buffer, table, std::string(300, 'b').c_str()));  // 200 + 300 + NUL
    EXPECT_EQ(buffer->capacity, 512);
    EXPECT_EQ(buffer->readPos, 0);
    EXPECT_EQ(std::string(buffer->text), std::string(200, 'a') + std::string(300, 'b'));
    DestroyTextBuffer(table, &buffer);
}

TEST_F(Containers, TakeLimits) {
    TextBuffer *buffer = CreateTextBuffer(table);
    ASSERT_TRUE(Append(buffer, table, "hello"));
    char sink[16];
    EXPECT_EQ(Take(buffer, sink, 0), 0);
    EXPECT_EQ(buffer->readPos, 0);
    EXPECT_EQ(Take(buffer, sink, 100), 5);
    EXPECT_EQ(std::string(sink, 5), "hello");
    EXPECT_TRUE(IsEmpty(buffer));
    EXPECT_NE(buffer->text, nullptr);
    DestroyTextBuffer(table, &buffer);
}

TEST_F(Containers, MoveAllHandsOverUnreadText) {
    TextBuffer *source = CreateTextBuffer(table);
    TextBuffer *destination = CreateTextBuffer(table);
    ASSERT_TRUE(MoveAll(destination, source, table));  // empty source: first block only
    EXPECT_EQ(destination->capacity, 256);
    EXPECT_TRUE(IsEmpty(destination));

    ASSERT_TRUE(Append(source, table, "one two"));
    char sink[4];
    Take(source, sink, 4);
    ASSERT_TRUE(Append(destination, table, ">"));
    ASSERT_TRUE(MoveAll(destination, source, table));
    EXPECT_EQ(std::string(destination->text), ">two");
    EXPECT_TRUE(IsEmpty(source));
    DestroyTextBuffer(table, &source);
    DestroyTextBuffer(table, &destination);
}

TEST_F(Containers, FailedGrowthLeavesBufferIntact) {
    TextBuffer *buffer = CreateTextBuffer(table);
    ASSERT_TRUE(Append(buffer, table, std::string(255, 'a').c_str()));
    host.FailReallocationAt(1);
    EXPECT_FALSE(Append(buffer, table, "b"));
    EXPECT_EQ(buffer->capacity, 256);
    EXPECT_EQ(std::string(buffer->text), std::string(255, 'a'));
    DestroyTextBuffer(table, &buffer);
}

TEST_F(Containers, ContentStaysBelowSixteenBitLimit) {
    TextBuffer *buffer = CreateTextBuffer(table);
    std::string block(kTextBufferLimit - 1, 'z');
    ASSERT_TRUE(Append(buffer, table, block.c_str()));  // 65,279 bytes: the largest content
    EXPECT_EQ(buffer->capacity, 65280);
    EXPECT_FALSE(Append(buffer, table, "!"));  // 65,280 would need a 65,536-byte block
    EXPECT_EQ(Remaining(buffer), kTextBufferLimit - 1);
    DestroyTextBuffer(table, &buffer);
}

TEST_F(Containers, DestroyAcceptsNullSlots) {
    DestroyTextBuffer(table, nullptr);
    TextBuffer *none = nullptr;
    DestroyTextBuffer(table, &none);
    TextBuffer *unused = CreateTextBuffer(table);
    long nullFrees = host.NullFrees();
    DestroyTextBuffer(table, &unused);  // its null text is passed to free as well
    EXPECT_EQ(host.NullFrees(), nullFrees + 1);
}

TEST_F(Containers, MarkerListAppendAndFree) {
    MarkerList list{};
    ASSERT_EQ(AppendMarker(list, table, MK_RATE, 1, 2, 3, 0, 5), 0);
    EXPECT_EQ(list.head, list.tail);
    ASSERT_EQ(AppendMarker(list, table, MK_SPK, 4, 5, 6, 0, kSpeakerFemale + 5), 0);
    EXPECT_EQ(list.head->next, list.tail);
    EXPECT_EQ(list.tail->value, 0x20005u);
    EXPECT_EQ(list.tail->next, nullptr);

    Marker *before = list.tail;
    host.FailAllocationAt(host.Allocations() + 1);
    EXPECT_EQ(AppendMarker(list, table, MK_PIT, 0, 0, 0, 0, 1), -1);
    EXPECT_EQ(list.tail, before);
    EXPECT_EQ(before->next, nullptr);

    // A mode marker owns its name: freeing the list frees both.
    host.FailAllocationAt(0);
    Marker *mode = NewMarker(table);
    mode->kind = MK_MODE;
    mode->modeName = static_cast<char *>(Allocate(table, 7));
    LinkMarker(list, mode);
    FreeMarkerList(list, table);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    FreeMarkerList(list, table);
    FreeMarkerChain(nullptr, table);
}

TEST_F(Containers, ClearAndRemove) {
    MarkerList list{};
    for (int kind : {MK_CHUNK, MK_SPELL, MK_WORD}) AppendMarker(list, table, kind, 0, 0, 0, 0, 0);
    MarkerList other = list;
    ClearMarkerList(list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(other.head->next->kind, MK_SPELL);        // records intact with their new owner
    RemoveMarkerAfter(other, other.head->next, table);  // the tail goes: the tail is fixed
    EXPECT_EQ(other.tail, other.head->next);
    RemoveMarkerAfter(other, nullptr, table);  // the head goes
    EXPECT_EQ(other.head->kind, MK_SPELL);
    EXPECT_EQ(other.head, other.tail);
    FreeMarkerList(other, table);
}

// A table with a marker pool: records come from blocks, go back as chains, and the blocks go back
// to the host only once no record is out. In the reference build every record is an allocation.
TEST_F(Containers, MarkerPoolLendsRecordsFromBlocks) {
    ResourceTable pooled = table;
    MarkerPool pool(pooled);
    pooled.markerPool = &pool;
    MarkerList list{};
    long before = host.Allocations();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(AppendMarker(list, pooled, MK_WORD, i, 1, i, 1, 0), 0);
    long blocks = host.Allocations() - before;
    EXPECT_EQ(blocks, kFastPaths ? 2 : 100) << "100 records in blocks of " << MarkerPool::kRecordsPerBlock;

    // A failed block leaves the pool and the list as they were; records on the free list still go out.
    Marker *tail = list.tail;
    host.FailAllocationAt(host.Allocations() + 1, true);
    int appended = 0;
    while (appended < 200 && AppendMarker(list, pooled, MK_WORD, 0, 0, 0, 0, 0) == 0) ++appended;
    EXPECT_EQ(appended, kFastPaths ? 28 : 0);
    EXPECT_EQ(list.tail->next, nullptr);
    if (!kFastPaths) {
        EXPECT_EQ(list.tail, tail);
    }
    host.FailAllocationAt(0);

    // With a record out, nothing goes back to the host; once all are in, every block does.
    Marker *first = list.head;
    list.head = first->next;
    first->next = nullptr;
    FreeMarkerList(list, pooled);
    pool.ReleaseBlocks();
    EXPECT_EQ(host.LiveBlocks(), kFastPaths ? 2u : 1u);
    FreeMarkerChain(first, pooled);
    pool.ReleaseBlocks();
    EXPECT_EQ(host.LiveBlocks(), 0u);
}

// A list without mode names goes back whole, head to tail: its records are lent again without a
// new block, and once the last list is back every block goes to the host.
TEST_F(Containers, MarkerPoolTakesNamelessListsBackWhole) {
    ResourceTable pooled = table;
    MarkerPool pool(pooled);
    pooled.markerPool = &pool;
    MarkerList first{}, second{};
    for (int i = 0; i < 70; ++i) ASSERT_EQ(AppendMarker(first, pooled, MK_WORD, i, 1, i, 1, 0), 0);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(AppendMarker(second, pooled, MK_SPELL, i, 0, i, 0, 1), 0);
    long allocations = host.Allocations();
    FreeNamelessMarkerList(first, pooled);
    EXPECT_EQ(first.head, nullptr);
    EXPECT_EQ(first.tail, nullptr);
    pool.ReleaseBlocks();  // the second list is still out
    EXPECT_EQ(host.LiveBlocks(), kFastPaths ? 2u : 10u);
    for (int i = 0; i < 70; ++i) ASSERT_EQ(AppendMarker(first, pooled, MK_WORD, i, 1, i, 1, 0), 0);
    if (kFastPaths) {
        EXPECT_EQ(host.Allocations(), allocations) << "the records given back are lent again";
    }
    FreeNamelessMarkerList(second, pooled);
    FreeNamelessMarkerList(first, pooled);
    pool.ReleaseBlocks();
    EXPECT_EQ(host.LiveBlocks(), 0u);
}

}  // namespace
