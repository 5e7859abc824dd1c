// stdCommand: set and get the read mode, the event mask, and reset, with exact words only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/test_host.h"

namespace {

const ModuleApi &M() { return Module(); }

// Each test gets its own host and handle, so a read mode or mask set in one test cannot reach the
// next.
class Commands : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs its commands on a
    // handle of zero or below.
    void SetUp() override { handle = host.Open(); ASSERT_GT(handle, 0); }
    void TearDown() override { M().close(handle); }

    int32_t Run(std::vector<const char *> argv, int32_t outLength = 0, char *out = nullptr) {
        return M().command(handle, static_cast<int32_t>(argv.size()), argv.data(), outLength, out);
    }
    std::string ReadMode() {
        // The longest mode name, "terminator", has 10 characters; the eleventh byte holds its NUL.
        char out[11] = {};
        EXPECT_EQ(Run({"get", "readmode"}, sizeof out, out), TPP_OK);
        return out;
    }
    TestHost host;
    int32_t handle = 0;
};

TEST_F(Commands, SetAndGetReadMode) {
    EXPECT_EQ(ReadMode(), "sentence");
    for (const char *mode : {"spell", "word", "terminator", "sentence"}) {
        // The fourth word shows that words after the mode are accepted without effect.
        EXPECT_EQ(Run({"set", "readmode", mode, "ignored"}), TPP_OK);
        EXPECT_EQ(ReadMode(), mode);
    }
}

TEST_F(Commands, MalformedCommandsChangeNothing) {
    char out[32] = "untouched";
    // outLength is the size told to the command, not the real one: out has 32 bytes in every case,
    // so {"get", "readmode"} with 10 fails on the stated length alone.
    struct Case {
        std::vector<const char *> argv;
        int32_t outLength;
    } cases[] = {
        {{"set", "readmode", "Spell"}, 0},
        {{"set", "readmode"}, 0},
        {{"set", "ReadMode", "word"}, 0},
        {{"Set", "readmode", "word"}, 0},
        {{"get", "readmode"}, 10},
        {{"get", "mask"}, 32},
        {{"get"}, 32},
        {{"ms", "7"}, 0},
        {{"Ms", "7", "8"}, 0},
        {{"Ms"}, 0},
        {{"Reset"}, 0},
        {{"speak"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argv[0]);
        EXPECT_EQ(Run(c.argv, c.outLength, out), TPP_E_INVALID);
    }
    // All cases share out, so one check after the loop catches a write by any of them.
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(M().command(handle, 0, nullptr, 0, nullptr), TPP_E_INVALID);
    EXPECT_EQ(ReadMode(), "sentence");
}

TEST_F(Commands, GetNeedsElevenBytesEvenForShortNames) {
    char out[11];
    // The current mode is "sentence", which needs only 9 bytes with its NUL, yet 10 are refused:
    // the minimum does not depend on the name returned.
    EXPECT_EQ(Run({"get", "readmode"}, 10, out), TPP_E_INVALID);
    EXPECT_EQ(Run({"set", "readmode", "terminator"}), TPP_OK);
    EXPECT_EQ(Run({"get", "readmode"}, 11, out), TPP_OK);
    EXPECT_STREQ(out, "terminator");
}

TEST_F(Commands, MaskNumberParsing) {
    // The mask shows in the events: with word events allowed each word gets one.
    auto wordEvents = [&](const char *mask) {
        // Each call replaces the mask of the call before, so the counts below depend on their
        // order: 65535 lets both words through, then "none" must bring the count to 0.
        EXPECT_EQ(Run({"Ms", mask}), TPP_OK);
        host.SetText("two words");
        size_t words = 0;
        for (const HostMessage &message : host.ReadAll(handle))
            for (const OutputEvent &event : message.events) words += event.kind == TPP_EVENT_WORD;
        return words;
    };
    EXPECT_EQ(wordEvents("  +65535xyz"), 2u);  // blanks and sign skipped, digits up to the letters
    EXPECT_EQ(wordEvents("none"), 0u);         // no digits: mask 0, only headers
    EXPECT_EQ(wordEvents("0xffff"), 0u);       // decimal only: "0" and then letters
}

TEST_F(Commands, ResetWhenReadyDoesNothing) {
    EXPECT_EQ(Run({"reset"}), TPP_OK);
    EXPECT_EQ(ReadMode(), "sentence");
}

TEST(CommandsWithoutTable, ResetNeedsATable) {
    TestHost host;
    int32_t handle = host.Open();
    TestHost shortTable;
    // Once this table is refused, the handle has none to reset with, so the command that succeeds
    // in the test above returns TPP_E_INVALID here.
    ASSERT_EQ(Module().setResources(handle, shortTable.callbacks, shortTable.userData, 6), TPP_E_TABLE);
    const char *reset[] = {"reset"};
    EXPECT_EQ(Module().command(handle, 1, reset, 0, nullptr), TPP_E_INVALID);
    Module().close(handle);
}

}  // namespace
