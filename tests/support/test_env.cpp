/*
 * Gives each core test a private world: temporary folders, an in-memory store for defaults and
 * secrets, a fake scheduler and process list, and a fetcher that never answers. SetUp installs
 * these before it resets the shared instances, so whatever is built next uses the fakes. TearDown
 * resets the instances first and then removes the fakes and the folder.
 */
#include "tests/support/test_env.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <filesystem>

#include "core/memory_governor.hpp"
#include "core/session_search.hpp"
#include "core/settings_store.hpp"
#include "platform/system.hpp"
#include "platform/process_list.hpp"
#include "platform/secret_store.hpp"
#include "protection/capture_monitor.hpp"
#include "protection/network_identity_service.hpp"
#include "protection/screen_protection.hpp"
#include "workspace/halcyra_account.hpp"
#include "workspace/work_profiles.hpp"

namespace morvela::test {

std::string makeTempDir() {
    gchar* dir = g_dir_make_tmp("morvela-test-XXXXXX", nullptr);
    // A failed creation gives a null pointer, which becomes an empty string here.
    std::string out = dir ? dir : "";
    g_free(dir);
    return out;
}

void removeTree(const std::string& path) {
    // The error-code overload reports failures without throwing, and the code is ignored, so
    // cleanup cannot fail a test.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void CoreEnv::SetUp() {
    tempDir = makeTempDir();
    setenv("XDG_DATA_HOME", (tempDir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tempDir + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (tempDir + "/cache").c_str(), 1);
    hostsFile = tempDir + "/hosts";
    g_file_set_contents(hostsFile.c_str(), "127.0.0.1 localhost\n::1 localhost\n", -1, nullptr);
    scheduler = std::make_shared<FakeScheduler>();
    setMainScheduler(scheduler);
    defaults = std::make_shared<MemoryDefaults>();
    setStandardDefaults(defaults);
    // The list is read at each call, so a later setPreferredLanguages needs no new provider. The
    // lambda captures this fixture, which is why TearDown must clear it.
    setPreferredLanguagesProvider([this] { return languages_; });
    // No test reaches the network or depends on what runs on the machine: public-IP lookups
    // stay pending, and the running applications are an empty fake list.
    NetworkIdentityService::setFetcherForTesting([](auto&&...) {});
    setProcessList(std::make_shared<FakeProcessList>());
    // Nor the user's keyring: secrets live in memory for the test's life.
    setSystemSecretStore(std::make_shared<MemorySecretStore>());
    resetShared();
}

void CoreEnv::TearDown() {
    // Runs while the fakes are still installed, so no shared instance from this test outlives
    // them.
    resetShared();
    NetworkIdentityService::setFetcherForTesting(nullptr);
    setProcessList(nullptr);
    setSystemSecretStore(nullptr);
    setPreferredLanguagesProvider(nullptr);
    setStandardDefaults(nullptr);
    setMainScheduler(nullptr);
    removeTree(tempDir);
}

void CoreEnv::resetShared() {
    SessionSearch::resetSharedForTesting();
    MemoryGovernor::resetSharedForTesting();
    NetworkIdentityService::resetSharedForTesting();
    CaptureMonitor::resetSharedForTesting();
    ScreenProtection::resetSharedForTesting();
    SettingsStore::resetSharedForTesting();
    HalcyraAccount::resetSharedForTesting();
    WorkProfiles::resetSharedForTesting();
}

void CoreEnv::setPreferredLanguages(std::vector<std::string> languages) {
    languages_ = std::move(languages);
}

}  // namespace morvela::test
