// A fixture that watches the platform's text storage: every test must give back every block it
// made, and may ask how many blocks were made or released since it started.
#pragma once

#include <gtest/gtest.h>

#include "platform/fault_hooks.h"

namespace valbench {

class StorageTest : public testing::Test {
  protected:
    void SetUp() override { start_ = platform::ReadTextStorageCounters(); }

    void TearDown() override {
        platform::ArmTextStorageFailure(0);
        EXPECT_EQ(platform::ReadTextStorageCounters().live, start_.live) << "a block was leaked";
    }

    std::int64_t Allocations() const {
        return platform::ReadTextStorageCounters().allocations - start_.allocations;
    }
    std::int64_t Releases() const {
        return platform::ReadTextStorageCounters().releases - start_.releases;
    }

  private:
    platform::TextStorageCounters start_{};
};

} // namespace valbench
