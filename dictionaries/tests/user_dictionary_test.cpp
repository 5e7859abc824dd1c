// Unit tests of the user-dictionary lookup against the test host's dictionary and allocator.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/fast_paths.h"
#include "dictionaries/user_dictionary.h"
#include "tests/host/test_host.h"
#include "tests/host/resource_table.h"

namespace {

using Words = std::vector<std::string>;

// The marker fields that differ from case to case, copied out so that expected marks can be
// written as plain lists and compared as vectors. Kind and lengths are left out because
// SpellMarks() checks them while copying.
struct SpellMark {
    int32_t srcStart, outStart;
    uint32_t value;
    bool operator==(const SpellMark &other) const {
        return srcStart == other.srcStart && outStart == other.outStart && value == other.value;
    }
};

// Lets a failed comparison print the positions and the value instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const SpellMark &mark) {
    return out << "{src " << mark.srcStart << ", out " << mark.outStart << ", value " << mark.value << "}";
}

class UserDictionaryTest : public ::testing::Test {
protected:
    void SetUp() override { table = TableOf(host); }

    // The markers and the answer buffer are host blocks too, so both have to go before the live
    // count is taken; what remains after that is a leak of the lookup, such as a working copy it
    // did not release.
    void TearDown() override {
        FreeMarkerList(markers, table);
        ReleaseAnswerBuffer(answer, table);
        EXPECT_EQ(host.LiveBlocks(), 0u);
        EXPECT_TRUE(host.Faults().empty()) << host.Faults().front();
    }

    // The hook is read from the table at each call, so a test can change the callback or its user
    // data between two lookups and the next one sees the change.
    UserDictionaryContext Context(int32_t srcPos, int32_t outPos) {
        UserDictionaryHook hook{reinterpret_cast<TppUserDictionaryFn>(table.callbacks[TPP_USER_DICTIONARY]),
                                table.userData[TPP_USER_DICTIONARY]};
        return UserDictionaryContext{hook, &table, &markers, srcPos, outPos};
    }

    // The replacement for token, or nothing; checks that the replacement is NUL-terminated.
    std::optional<std::string> Lookup(const std::string &token, int32_t srcPos = 0, int32_t outPos = 0) {
        uint32_t length = 0xDEAD;
        if (!LookupUserDictionary(Context(srcPos, outPos), token.c_str(), static_cast<uint32_t>(token.size()), answer,
                                  length))
            return std::nullopt;
        EXPECT_LT(length, answer.capacity);
        EXPECT_EQ(answer.data[length], '\0');
        return std::string(answer.data, length);
    }

    // Every marker in the list, which must all be MK_SPELLMODE with lengths 0.
    std::vector<SpellMark> SpellMarks() const {
        // Copied in list order, so comparing with an expected vector also checks that the marker
        // switching spelling on comes before the one switching it off.
        std::vector<SpellMark> marks;
        for (const Marker *marker = markers.head; marker; marker = marker->next) {
            EXPECT_EQ(marker->kind, MK_SPELLMODE);
            EXPECT_EQ(marker->srcLen, 0);
            EXPECT_EQ(marker->outLen, 0);
            marks.push_back({marker->srcStart, marker->outStart, marker->value});
        }
        return marks;
    }

    TestHost host;
    ResourceTable table{};
    MarkerList markers{};
    AnswerBuffer answer{};
};

TEST_F(UserDictionaryTest, AsksEveryFormInOrderWhenNothingIsKnown) {
    EXPECT_EQ(Lookup("(Hello...)"), std::nullopt);
    // The form starts at 1, behind the bracket. Its end drops from 10 to 6 and takes one full stop
    // back, giving "Hello." and then "Hello". Lower-casing first extends the end over the full
    // stops to 9, and the last loop drops them one at a time down to 6.
    EXPECT_EQ(host.WordsAsked(), (Words{"(Hello...)", "Hello.", "Hello", "hello...", "hello..", "hello.", "hello"}));
    EXPECT_EQ(markers.head, nullptr);
    EXPECT_EQ(host.LiveBlocks(), 1u) << "only the answer buffer outlives a lookup";
}

struct FormCase {
    const char *name;
    std::string token;
    std::vector<std::pair<std::string, int32_t>> host;  // word and result; found words answer "<word>"
    std::optional<std::string> replacement;
    Words asked;
};

// The host answers "<w>" for a word w it finds, so that the replacement shows which form hit.
TEST_F(UserDictionaryTest, FormsAndReplacements) {
    const std::vector<FormCase> cases = {
        {"punctuation put back",
         "(Hello...)",
         {{"hello", 1}},
         "(<hello>...)",
         {"(Hello...)", "Hello.", "Hello", "hello...", "hello..", "hello.", "hello"}},
        {"whole token", "(Hello...)", {{"(Hello...)", 1}, {"hello", 1}}, "<(Hello...)>", {"(Hello...)"}},
        {"form 2 skipped for Mr.", "Mr.", {{"Mr", 1}}, "<Mr>.", {"Mr.", "Mr"}},
        {"stop on the whole token", "(Hello...)", {{"(Hello...)", 0}, {"hello", 1}}, std::nullopt, {"(Hello...)"}},
        {"any other result stops", "(Hello...)", {{"(Hello...)", 7}, {"hello", 1}}, std::nullopt, {"(Hello...)"}},
        {"stop without a final stop",
         "(Hello...)",
         {{"Hello", 0}, {"hello", 1}},
         std::nullopt,
         {"(Hello...)", "Hello.", "Hello"}},
        {"stop when lower-cased",
         "(Hello...)",
         {{"hello...", 0}, {"hello", 1}},
         std::nullopt,
         {"(Hello...)", "Hello.", "Hello", "hello..."}},
        {"no stop while dropping stops",
         "(Hello...)",
         {{"hello..", 0}, {"hello.", -7}, {"hello", 1}},
         "(<hello>...)",
         {"(Hello...)", "Hello.", "Hello", "hello...", "hello..", "hello.", "hello"}},
        {"-2 is not found", "Hi!", {{"Hi!", -2}, {"Hi", 1}}, "<Hi>!", {"Hi!", "Hi"}},
        {"upper case found lower-cased",
         "\xC9(HELLO.)\xBB",
         {{"hello", 1}},
         "\xC9(<hello>.)\xBB",
         {"\xC9(HELLO.)\xBB", "HELLO.", "HELLO", "hello.", "hello"}},
        {"no letters: whole, then empty", "--!", {}, std::nullopt, {"--!", ""}},
        {"no letters: empty word found", "--!", {{"", 1}}, "--!<>", {"--!", ""}},
        {"plus and digits kept", "[+44]", {{"+44", 1}}, "[<+44>]", {"[+44]", "+44"}},
        {"only full stops", "...", {}, std::nullopt, {"...", ".", "", "...", "..", ".", ""}},
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.name);
        TestHost caseHost;
        for (auto &[word, result] : c.host) caseHost.AddWord(word, "<" + word + ">", result);
        table.userData[TPP_USER_DICTIONARY] = &caseHost;
        EXPECT_EQ(Lookup(c.token), c.replacement);
        EXPECT_EQ(caseHost.WordsAsked(), c.asked);
        EXPECT_EQ(markers.head, nullptr);
    }
}

TEST_F(UserDictionaryTest, SpellPrefixBecomesMarkerPair) {
    struct Case {
        std::string answer;
        uint32_t value;
    };
    // The first answer has 8 bytes: 2 of prefix and 2 of suffix come off, leaving the 4 of "word".
    // With 0x11 there are 3 on either side, and the third byte picks the value: 2 for '+',
    // otherwise 3. The suffix bytes are cut by count and their values are not looked at.
    const std::vector<Case> cases = {
        {std::string("\x10xword\x01\x02"), 1},
        {std::string("\x11x+word\x01\x02\x03"), 2},
        {std::string("\x11x-word\x01\x02\x03"), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Visible(c.answer));
        // The same word is added again in each round, so the loop relies on the newer answer
        // taking the place of the older one.
        host.AddWord("hi", c.answer);
        // Found in the last form: the markers bracket "Hi" in the source and "word" in the output.
        EXPECT_EQ(Lookup("(Hi...)", 100, 40), "(word...)");
        // "hi" is copy[1, 3): the source positions are 100 + 1 and 100 + 3. The output starts at
        // 40 + 1 and ends 4 characters later, at 45.
        EXPECT_EQ(SpellMarks(), (std::vector<SpellMark>{{101, 41, c.value}, {103, 45, 0}}));
        // Without this the next round would also find the marks of this one.
        FreeMarkerList(markers, table);
    }
}

TEST_F(UserDictionaryTest, PrefixedAnswerTooShortIsPlain) {
    struct Case {
        std::string answer, replacement;
        size_t marks;
    };
    const std::vector<Case> cases = {
        {std::string("\x10xy", 3), std::string("\x10xy", 3), 0},
        {std::string("\x10xyz", 4), "", 2},
        {std::string("\x11"
                     "abcd",
                     5),
         std::string("\x11"
                     "abcd",
                     5),
         0},
        {std::string("\x11"
                     "abcde",
                     6),
         "", 2},
        {std::string("\x10", 1), std::string("\x10", 1), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Visible(c.answer));
        host.AddWord("word", c.answer);
        EXPECT_EQ(Lookup("word", 7, 3), c.replacement);
        EXPECT_EQ(SpellMarks().size(), c.marks);
        FreeMarkerList(markers, table);
    }
}

// A NUL in the answer ends the replacement, and the spell-mode pair closes where it ends.
TEST_F(UserDictionaryTest, AnswerEndsAtItsFirstNul) {
    struct Case {
        std::string answer, replacement;
        std::vector<SpellMark> marks;
    };
    // The prefix is judged on the full reported length, and the NUL is searched for after prefix
    // and suffix are off. In the third case 8 - 4 bytes leave "w", NUL, "rd", so the text ends
    // after 1 character and the closing mark sits at 3 + 1 + 1 = 5.
    const std::vector<Case> cases = {
        {std::string("ab\0cd", 5), "(ab.)", {}},
        {std::string("\x10x\0r\0o", 6), "(.)", {{8, 4, 1}, {10, 4, 0}}},
        {std::string("\x10xw\0rd\0\0", 8), "(w.)", {{8, 4, 1}, {10, 5, 0}}},
        {std::string("\x11x+\0yy\0zz", 9), "(.)", {{8, 4, 2}, {10, 4, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Visible(c.answer));
        host.AddWord("hi", c.answer);
        EXPECT_EQ(Lookup("(hi.)", 7, 3), c.replacement);
        EXPECT_EQ(SpellMarks(), c.marks);
        FreeMarkerList(markers, table);
    }
}

// Answers of every length up to past two words of eight bytes, with a NUL at every place and
// without one: the replacement ends at the first NUL, or takes the whole answer.
TEST_F(UserDictionaryTest, AnswerEndsAtEveryLength) {
    for (size_t length = 0; length <= 20; ++length)
        for (size_t nul = 0; nul <= length; ++nul) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", NUL at " << nul);
            std::string answer(length, 'a');
            for (size_t i = 0; i < length; ++i) answer[i] = static_cast<char>('a' + i);
            if (nul < length) answer[nul] = '\0';
            host.AddWord("hi", answer);
            EXPECT_EQ(Lookup("hi"), answer.substr(0, nul));
        }
}

// Tokens of every length up to past two words of eight bytes, with the bytes on both sides of
// "A" to "Z" and upper-case letters above 0x7F: only "A" to "Z" are lower-cased, wherever they
// stand, and the form asked keeps every other byte.
TEST_F(UserDictionaryTest, LowerCasesOnlyAToZAtEveryLength) {
    const std::string kBytes = std::string("AZ@[`{") + "\xC0\xDE\xC9" + "Mq";
    for (size_t length = 1; length <= 20; ++length) {
        std::string token(length, 'Q');
        for (size_t i = 1; i + 1 < length; ++i) token[i] = kBytes[i % kBytes.size()];
        std::string lower = token;
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        SCOPED_TRACE(Visible(token));
        host.ClearWordsAsked();
        host.AddWord(lower, "found");
        EXPECT_EQ(Lookup(token), "found");
        EXPECT_EQ(host.WordsAsked(), (Words{token, lower}));
    }
}

TEST_F(UserDictionaryTest, NoCallbackMeansNoCallAndNoAllocation) {
    table.callbacks[TPP_USER_DICTIONARY] = nullptr;
    EXPECT_EQ(Lookup("word"), std::nullopt);
    EXPECT_TRUE(host.WordsAsked().empty());
    // The hook is tested before the answer buffer is reserved, so even the first lookup allocates
    // nothing.
    EXPECT_EQ(host.Allocations(), 0);
}

TEST_F(UserDictionaryTest, FailedAllocationAsksNothing) {
    host.FailAllocationAt(1);  // the answer buffer
    EXPECT_EQ(Lookup("word"), std::nullopt);
    EXPECT_TRUE(host.WordsAsked().empty());

    EXPECT_EQ(Lookup("word"), std::nullopt);  // buffer made now
    host.ClearWordsAsked();
    host.FailAllocationAt(host.Allocations() + 1);  // the working copy
    EXPECT_EQ(Lookup("word"), std::nullopt);
    if (kFastPaths) {
        // The copy has its room in the answer buffer: no allocation to fail, and the forms are asked.
        EXPECT_EQ(host.WordsAsked(), (Words{"word", "word"}));
    } else {
        EXPECT_TRUE(host.WordsAsked().empty());
    }

    // A token longer than the buffer's room grows it first: when that fails, nothing is asked.
    host.ClearWordsAsked();
    host.FailAllocationAt(host.Allocations() + 1);
    EXPECT_EQ(Lookup(std::string(300, 'w')), std::nullopt);
    EXPECT_TRUE(host.WordsAsked().empty());
}

TEST_F(UserDictionaryTest, OneAllocationPerLookupAndNothingKept) {
    host.AddWord("word", "answer");
    EXPECT_EQ(Lookup("(word)"), "(answer)");
    long before = host.Allocations();
    EXPECT_EQ(Lookup("(word)"), "(answer)");
    EXPECT_EQ(Lookup("nothing"), std::nullopt);
    // The copy is a block of each lookup in the reference build; the fast path keeps its room in
    // the answer buffer, so that a lookup allocates nothing.
    EXPECT_EQ(host.Allocations() - before, kFastPaths ? 0 : 2) << "the copy only; the answer buffer is kept";
    EXPECT_EQ(host.LiveBlocks(), 1u);
    ReleaseAnswerBuffer(answer, table);
    EXPECT_EQ(host.LiveBlocks(), 0u);
    EXPECT_EQ(answer.data, nullptr);
}

// Every allocation failed in turn: no leak, and the spell-mode markers come in pairs or not at all.
TEST_F(UserDictionaryTest, EveryAllocationFailure) {
    // n rises until a run ends without reaching its failure, so the loop covers each allocation of
    // the lookup without having to know how many there are.
    for (bool sticky : {false, true})
        for (long n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " sticky=" << sticky);
            TestHost failing;
            failing.AddWord("hi", std::string("\x10xword\x01\x02"));
            ResourceTable failingTable = table;
            // Points the whole table at the failing host, so that allocations, releases and
            // questions are counted there and not in the fixture's host.
            for (int i = 0; i < TPP_TABLE_SIZE; ++i) failingTable.userData[i] = &failing;
            failing.FailAllocationAt(n, sticky);
            AnswerBuffer buffer{};
            MarkerList list{};
            UserDictionaryHook hook{reinterpret_cast<TppUserDictionaryFn>(table.callbacks[TPP_USER_DICTIONARY]),
                                    &failing};
            uint32_t length = 0;
            bool found = LookupUserDictionary(UserDictionaryContext{hook, &failingTable, &list, 0, 0}, "(Hi)", 4,
                                              buffer, length);
            if (found) {
                // The prefix and suffix are removed before the markers are made, so a failed
                // marker costs the pair but leaves the text as it would be otherwise.
                EXPECT_EQ(std::string(buffer.data, length), "(word)");
            }
            size_t marks = 0;
            for (Marker *marker = list.head; marker; marker = marker->next) ++marks;
            EXPECT_TRUE(marks == 0 || marks == 2) << marks;
            FreeMarkerList(list, failingTable);
            ReleaseAnswerBuffer(buffer, failingTable);
            // TearDown looks at the fixture's own objects, so this round's list and buffer are
            // released and checked here.
            EXPECT_EQ(failing.LiveBlocks(), 0u);
            EXPECT_TRUE(failing.Faults().empty());
            if (!failing.FailureReached()) break;
        }
}

// Tokens whose length does not fit 16 bits, on both sides of the limit.
TEST_F(UserDictionaryTest, LongTokens) {
    // Cut to 16 bits, 65536 would become 0 and 65537 would become 1. The buffer needs 65535 + size
    // + 1 bytes, so it also grows in each round.
    for (size_t size : {65535u, 65536u, 65537u, 70000u}) {
        SCOPED_TRACE(size);
        std::string inner(size - 2, 'a');
        host.ClearWordsAsked();
        host.AddWord(inner, "X");
        EXPECT_EQ(Lookup("(" + inner + ")"), "(X)");
        // An ASSERT, because the next lines index into the list.
        ASSERT_EQ(host.WordsAsked().size(), 2u);
        EXPECT_EQ(host.WordsAsked()[0].size(), size);
        EXPECT_EQ(host.WordsAsked()[1], inner);
    }
}

// A host that writes the most its count can report, with punctuation to put back on both sides:
// the guard bytes behind the answer buffer stay intact (checked when it is released).
TEST_F(UserDictionaryTest, LongestAnswerFits) {
    // 65535 is the largest count that the host's 16-bit length can hold.
    const std::string longest(65535, 'x');
    host.AddWord("word", longest);
    EXPECT_EQ(Lookup("(word)!"), "(" + longest + ")!");

    // A token longer than the first buffer's room for punctuation makes the buffer grow.
    std::string open(300, '('), close(400, ')');
    EXPECT_EQ(Lookup(open + "word" + close), open + longest + close);
    // The first buffer has 65535 + 256 + 1 = 65792 bytes. This replacement needs 65535 for the
    // answer, 300 + 400 for the brackets and 1 for the NUL, which is 66236, so the buffer must
    // have been replaced by a larger one.
    EXPECT_GE(answer.capacity, 65535u + 700u + 1u);
}

}  // namespace
