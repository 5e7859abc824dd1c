// The fixture that the output stage's tests share: a test host, its callbacks as the module's
// ResourceTable, and a marker list, with nothing of the host's left and no fault at the end.
#pragma once

#include <gtest/gtest.h>

#include "core/marker.h"
#include "core/resources.h"
#include "tests/host/resource_table.h"
#include "tests/host/test_host.h"

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override { table = TableOf(host); }

    // Frees the markers, then checks that no block or event record is left and that the host saw
    // no misuse. A test that holds more of the host's blocks releases them first.
    void TearDown() override {
        FreeMarkerList(markers, table);
        EXPECT_EQ(host.LiveBlocks(), 0u);
        EXPECT_EQ(host.LiveEvents(), 0u);
        EXPECT_TRUE(host.Faults().empty()) << host.Faults().front();
    }

    TestHost host;
    ResourceTable table{};
    MarkerList markers{};
};
