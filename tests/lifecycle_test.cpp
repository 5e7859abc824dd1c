// Instance lifecycle and status codes through the exports of the real library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/host/module.h"
#include "tests/host/test_host.h"

namespace {

const ModuleApi &M() { return Module(); }

TEST(Lifecycle, BannerEndsWithTwoLineFeeds) {
    std::string banner = M().vers();
    ASSERT_GE(banner.size(), 2u);
    EXPECT_EQ(banner.substr(banner.size() - 2), "\n\n");
}

TEST(Lifecycle, OpenStoresBufferCountAndGivesHandle) {
    TestHost host;
    int32_t buffers = 0;
    int32_t handle = M().open(&buffers, host.callbacks, host.userData, 15, nullptr, nullptr);
    EXPECT_EQ(buffers, 2);
    ASSERT_GE(handle, 1);
    ASSERT_LE(handle, 64);
    EXPECT_EQ(M().close(handle), 0);
    EXPECT_EQ(host.LiveBlocks(), 0u);
}

}  // namespace
