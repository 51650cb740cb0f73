// A clean, display-free environment for tests of the core: a fake main loop, in-memory user
// defaults, fixed preferred languages, a private XDG data folder and fresh shared instances.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/defaults.hpp"
#include "platform/scheduler.hpp"

namespace morvela::test {

class CoreEnv : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rebuilds the shared instances (settings, search, governor, identity) on their next use,
    // e.g. after a test has put values into the defaults.
    void resetShared();
    void setPreferredLanguages(std::vector<std::string> languages);

    std::shared_ptr<FakeScheduler> scheduler;
    std::shared_ptr<MemoryDefaults> defaults;
    std::string tempDir;  // $XDG_DATA_HOME, $XDG_CONFIG_HOME and $XDG_CACHE_HOME live below it
    // A clean hosts file of the test's own, for stores that must not read the machine's.
    std::string hostsFile;

private:
    std::vector<std::string> languages_{"en-US"};
};

// A fresh temporary folder, removed with its contents by removeTree.
std::string makeTempDir();
void removeTree(const std::string& path);

}  // namespace morvela::test
