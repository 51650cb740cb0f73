/*
 * Checks how a resource name is turned into a path. The first test searches a list of folders it
 * builds itself, and the second uses the search path of the running build.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/files.hpp"
#include "platform/resources.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;

using ResourceLookup = test::CoreEnv;

TEST_F(ResourceLookup, EarlierFoldersWinAndOnlyFilesCount) {
    const std::string generated = tempDir + "/generated", source = tempDir + "/source";
    files::makeDirectories(generated);
    files::makeDirectories(source + "/folder.js");
    files::writeAtomically(generated + "/bundle.js", "joined");
    files::writeAtomically(source + "/bundle.js", "outline");
    files::writeAtomically(source + "/policy.js", "policy");
    // The empty entry must not end the search: policy.js is found in the folder after it.
    const std::vector<std::string> path{generated, "", source};

    EXPECT_EQ(resources::locate("bundle.js", path), generated + "/bundle.js");
    EXPECT_EQ(resources::locate("policy.js", path), source + "/policy.js");
    // The name exists, but as a folder.
    EXPECT_EQ(resources::locate("folder.js", path), std::nullopt);
    EXPECT_EQ(resources::locate("missing.js", path), std::nullopt);
    // An empty name joined to a folder would otherwise point at the folder itself.
    EXPECT_EQ(resources::locate("", path), std::nullopt);
}

TEST(ResourceLookupOfThisBuild, TheJoinedBundleComesFromTheBuildAndThePolicyFromTheSources) {
    const auto bundle = resources::locate("veritaglass-bundle.js");
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(*bundle, std::string(MORVELA_GENERATED_RESOURCE_DIR) + "/veritaglass-bundle.js");
    EXPECT_EQ(resources::locate("workspace-policy.js"), std::string(MORVELA_RESOURCE_DIR) + "/workspace-policy.js");
}
