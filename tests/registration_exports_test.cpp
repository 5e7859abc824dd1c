// The registration exports of the Linux library, which has no registry: a clean failure, nothing kept.
#include <gtest/gtest.h>

#if defined(_WIN32)

// The DLL writes the real registry; registration/tests/regsvr32.sh checks it in a private prefix.
TEST(RegistrationExports, FailWithoutARegistry) { GTEST_SKIP() << "the DLL has a registry"; }

#else

#include <string>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/test_host.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int32_t kSelfRegistrationFailed = static_cast<int32_t>(0x80040201u);  // SELFREG_E_CLASS
constexpr int kRounds = 1000;

#if defined(__GLIBC__)
// Bytes the C library's allocator has handed out and not had back.
size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#else
size_t HeapInUse() { return 0; }
#endif

const char kText[] = "Before the calls. After the calls.";

// The texts of every message of kText; between the first message and the rest, between().
template <typename Between>
std::vector<std::string> ReadWith(TestHost &host, Between between) {
    host.SetText(kText);
    int32_t handle = host.Open();
    EXPECT_GT(handle, 0);
    std::vector<std::string> texts;
    HostMessage first = host.Get(handle);
    texts.push_back(first.text);
    between();
    for (const HostMessage &message : host.ReadAll(handle)) texts.push_back(message.text);
    EXPECT_EQ(Module().close(handle), TPP_OK);
    EXPECT_EQ(host.LiveBlocks(), 0u);
    EXPECT_TRUE(host.Faults().empty());
    return texts;
}

// Registering fails with SELFREG_E_CLASS and unregistering succeeds, every time, without
// keeping memory, without calling the host, and without disturbing an open instance.
TEST(RegistrationExports, FailWithoutARegistry) {
    TestHost plainHost;
    std::vector<std::string> plain = ReadWith(plainHost, [] {});

    TestHost host;
    int registered = 0, unregistered = 0;
    size_t before = 0, after = 0;
    long allocations = 0, readerCalls = 0;
    std::vector<std::string> texts = ReadWith(host, [&] {
        allocations = host.Allocations();
        readerCalls = host.ReaderCalls();
        before = HeapInUse();
        for (int round = 0; round < kRounds; ++round) {
            registered += Module().registerServer() == kSelfRegistrationFailed;
            unregistered += Module().unregisterServer() == 0;
        }
        after = HeapInUse();
        EXPECT_EQ(host.Allocations(), allocations);
        EXPECT_EQ(host.ReaderCalls(), readerCalls);
    });
    EXPECT_EQ(registered, kRounds);
    EXPECT_EQ(unregistered, kRounds);
    EXPECT_EQ(after, before) << "the registration exports kept memory of the process heap";
    EXPECT_EQ(texts, plain);
    EXPECT_GE(plain.size(), 3u);  // two messages and the end
}

}  // namespace

#endif
