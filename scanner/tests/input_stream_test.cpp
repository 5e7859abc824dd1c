// InputStream: the host's reader answers turned into text, "nothing now" and the end.
#include <gtest/gtest.h>

#include <string>

#include "scanner/input_stream.h"

namespace {

struct Script {
    int32_t status;
    std::string bytes;
    int32_t count;  // reported count (defaults to the bytes' size)
};

struct Reader {
    std::vector<Script> answers;
    size_t next = 0;
    int calls = 0;
};

int32_t TPP_CDECL ScriptedRead(void *user, char *buffer, int32_t *count) {
    auto *reader = static_cast<Reader *>(user);
    ++reader->calls;
    const Script &answer = reader->answers[reader->next++];
    std::copy(answer.bytes.begin(), answer.bytes.end(), buffer);
    *count = answer.count >= 0 ? answer.count : static_cast<int32_t>(answer.bytes.size());
    return answer.status;
}

std::string ReadOnce(InputStream &stream) {
    char buffer[64];
    stream.Read(buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(stream.LastCount()));
}

TEST(InputStream, AnswersMapToTextNothingNowAndEnd) {
    Reader reader{{{0, "ab\x1a\x1a\x1a", -1},
                   {0, "\x1a\x1a", -1},
                   {0,
                    "a\x1a"
                    "b",
                    -1},
                   {-2, "zz", -1},
                   {0, "", -1},
                   {-5, "", 100}}};
    InputStream stream;
    ASSERT_TRUE(stream.Bind(&reader, &ScriptedRead));
    EXPECT_EQ(ReadOnce(stream), "ab");  // trailing Ctrl-Z trimmed
    EXPECT_EQ(ReadOnce(stream), "");    // only Ctrl-Z: nothing
    EXPECT_EQ(ReadOnce(stream), "a\x1a"
                                "b");  // an inner Ctrl-Z stays
    EXPECT_EQ(ReadOnce(stream), "");   // -2 takes no bytes
    EXPECT_FALSE(stream.AtEnd());
    EXPECT_EQ(ReadOnce(stream), "");
    EXPECT_EQ(ReadOnce(stream), "");  // -5 takes no bytes, whatever count says
    EXPECT_TRUE(stream.AtEnd());
}

TEST(InputStream, BindKeepsEarlierReaderWhenGivenNone) {
    InputStream stream;
    EXPECT_TRUE(stream.NoReader());
    EXPECT_FALSE(stream.Bind(nullptr, nullptr));
    EXPECT_TRUE(stream.NoReader());
    EXPECT_EQ(ReadOnce(stream), "");

    Reader first{{{0, "one", -1}, {0, "two", -1}}};
    Reader second{};
    ASSERT_TRUE(stream.Bind(&first, &ScriptedRead));
    EXPECT_EQ(ReadOnce(stream), "one");
    // A table without a reader keeps the reader, with the new user data.
    ASSERT_TRUE(stream.Bind(&first, nullptr));
    EXPECT_FALSE(stream.NoReader());
    EXPECT_EQ(ReadOnce(stream), "two");
    EXPECT_EQ(second.calls, 0);
}

TEST(InputStream, OverlongCountIsClamped) {
    Reader reader{{{0, "abc", 1000}}};
    InputStream stream;
    stream.Bind(&reader, &ScriptedRead);
    char buffer[8];
    stream.Read(buffer, 8);
    EXPECT_EQ(stream.LastCount(), 8);
}

}  // namespace
