// The secret store against a real Secret Service: a private D-Bus session with its own
// gnome-keyring-daemon, unlocked with a throwaway password, in temporary folders. Nothing here
// touches the user's own session or keyring. Where the daemons cannot start the tests are skipped
// with the reason.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/keychain_store.hpp"
#include "platform/secret_store.hpp"
#include "tests/support/test_env.hpp"

namespace morvela {
namespace {

constexpr const char* kCurrent = KeychainStore::service;
constexpr const char* kLegacy = KeychainStore::legacyService;

// Runs in the child between fork and exec. The kernel then sends the daemon SIGTERM when its
// parent dies, so a crashed test run leaves no daemons behind.
void dieWithParent(gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }

// Owns a temporary folder and two daemons, a D-Bus session bus and a keyring on it. start must
// come first, as it sets the folder and the bus address that startKeyring and restartKeyring use.
// A start that fails halfway needs no cleanup of its own: the destructor ends whatever has a
// process id and removes the folder.
class PrivateKeyring {
public:
    bool start(std::string& why) {
        dir_ = test::makeTempDir();
        for (const char* sub : {"/home", "/data", "/run"}) g_mkdir_with_parents((dir_ + sub).c_str(), 0700);

        // The bus: its address is the first line the daemon prints.
        gint out = -1;
        // --nofork keeps the daemon in the process that was spawned, so busPid_ can be signalled
        // and reaped. The address is printed to descriptor 1, the pipe read below.
        const char* busArgv[] = {"dbus-daemon", "--session", "--print-address=1", "--nofork", nullptr};
        // Without a display, services the bus starts (the keyring's unlock prompter) cannot
        // show a window that nobody would answer; they fail at once instead.
        gchar** busEnv = g_get_environ();
        busEnv = g_environ_unsetenv(busEnv, "DISPLAY");
        busEnv = g_environ_unsetenv(busEnv, "WAYLAND_DISPLAY");
        const bool spawned = spawn(busArgv, const_cast<const char**>(busEnv), &busPid_, nullptr, &out, why);
        g_strfreev(busEnv);
        if (!spawned) return false;
        // Reads byte by byte up to the line break. Reading to the end of the pipe would block,
        // because the daemon keeps running with its output open.
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n') address_ += c;
        close(out);
        if (address_.empty()) {
            why = "dbus-daemon printed no address";
            return false;
        }
        // This process talks to the private bus from now on (libsecret connects on first use).
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        return startKeyring(why);
    }

    // Starts gnome-keyring-daemon on the private bus and unlocks its login keyring (kept in the
    // temporary data folder, so a restart finds the same items).
    bool startKeyring(std::string& why) {
        // The daemon's environment is built from nothing but these five variables, so it inherits
        // no other setting of the user's session. envp points into the strings, which therefore
        // have to live until the spawn is done.
        const std::string envHome = "HOME=" + dir_ + "/home";
        const std::string envData = "XDG_DATA_HOME=" + dir_ + "/data";
        const std::string envRun = "XDG_RUNTIME_DIR=" + dir_ + "/run";
        const std::string envBus = "DBUS_SESSION_BUS_ADDRESS=" + address_;
        const std::string envPath = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        const char* envp[] = {envHome.c_str(), envData.c_str(), envRun.c_str(), envBus.c_str(), envPath.c_str(),
                              nullptr};
        // --foreground keeps the daemon under the spawned process id, and --unlock makes it read
        // the password from standard input.
        const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
        gint in = -1;
        if (!spawn(argv, envp, &keyringPid_, &in, nullptr, why)) return false;
        // The throwaway password of the login keyring, then end of input.
        const bool written = write(in, "pw", 2) == 2;
        // Closed whether or not the write worked. The daemon reads the password up to the end of
        // input and would go on waiting if the pipe stayed open.
        close(in);
        if (!written) {
            why = "cannot pass the keyring password";
            return false;
        }
        // The process runs before it has taken its name on the bus; using libsecret too early
        // would find no service.
        if (!waitForSecretService()) {
            why = "gnome-keyring-daemon did not offer the Secret Service within 20 s";
            return false;
        }
        return true;
    }

    // A fresh daemon over the same keyring files; libsecret forgets the old one.
    bool restartKeyring(std::string& why) {
        stop(keyringPid_);
        // The old process is already reaped. If the new start fails, a leftover id would make the
        // destructor signal a process that is no longer ours.
        keyringPid_ = 0;
        // libsecret keeps a shared connection object with a session opened at the old daemon,
        // which the new one does not know.
        secret_service_disconnect();
        return startKeyring(why);
    }

    // The keyring ends before the bus it is connected to, and the folder is removed last, when
    // neither daemon can write to it.
    ~PrivateKeyring() {
        stop(keyringPid_);
        stop(busPid_);
        if (!dir_.empty()) test::removeTree(dir_);
    }

private:
    // Starts a program found through PATH. A null in or out means no pipe for that stream;
    // otherwise the caller gets the descriptor and must close it. On failure it returns false with
    // the reason in why.
    static bool spawn(const char** argv, const char** envp, GPid* pid, gint* in, gint* out, std::string& why) {
        GError* error = nullptr;
        // DO_NOT_REAP_CHILD leaves the daemon a direct child of this process, which waitpid in
        // stop and the parent-death signal both need. Output goes to /dev/null only when no pipe
        // is asked for, as GLib does not accept both.
        const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                    G_SPAWN_STDERR_TO_DEV_NULL |
                                                    (out ? 0 : G_SPAWN_STDOUT_TO_DEV_NULL));
        if (g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), const_cast<char**>(envp), flags,
                                     dieWithParent, nullptr, pid, in, out, nullptr, &error)) {
            return true;
        }
        why = std::string(argv[0]) + " cannot start: " + error->message;
        g_error_free(error);
        return false;
    }

    // Asks the bus whether the Secret Service name has an owner, up to 200 times with 100 ms
    // between, about 20 s if the bus answers promptly. NameHasOwner only looks; a call to the
    // service itself could make the bus start another copy of it.
    static bool waitForSecretService() {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) return false;
        bool owned = false;
        for (int i = 0; i < 200 && !owned; ++i) {
            GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", "org.freedesktop.secrets"),
                                                      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                                                      nullptr);
            // A failed call gives null and counts as "not yet", so the loop tries again.
            if (r) {
                gboolean has = FALSE;
                g_variant_get(r, "(b)", &has);
                g_variant_unref(r);
                owned = has;
            }
            if (!owned) g_usleep(100 * 1000);
        }
        // Drops only the reference taken here; the session connection is shared within the
        // process.
        g_object_unref(bus);
        return owned;
    }

    // Ends a daemon this test started and reaps it.
    static void stop(GPid pid) {
        // Zero means never started. kill with 0 would signal the whole process group, the test
        // included.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        // Waits up to 50 x 100 ms = 5 s for an orderly end, reaping the child as soon as it has
        // gone.
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return g_spawn_close_pid(pid);
            g_usleep(100 * 1000);
        }
        // SIGKILL cannot be ignored, so the blocking wait after it comes to an end.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        g_spawn_close_pid(pid);
    }

    std::string dir_;
    std::string address_;
    GPid busPid_ = 0;
    GPid keyringPid_ = 0;
};

// One private keyring serves the whole suite; SetUp empties it before each test, so the tests do
// not depend on each other's items.
class RealKeyring : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        keyring_ = new PrivateKeyring;
        // On failure ready_ stays false and why_ holds the reason that SetUp shows. The real store
        // is put in place only after start has pointed this process at the private bus.
        if (!keyring_->start(why_)) return;
        setSystemSecretStore(std::make_shared<LibsecretStore>());
        ready_ = true;
    }
    static void TearDownTestSuite() {
        // The store is withdrawn while its daemons still run; deleting the keyring then ends them.
        setSystemSecretStore(nullptr);
        delete keyring_;
        keyring_ = nullptr;
    }
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so neither the removals below nor the test body run. This
        // matters: without the private bus they could reach the user's own keyring.
        if (!ready_) GTEST_SKIP() << "no private Secret Service: " << why_;
        KeychainStore::shared().removeAll();
        // KeychainStore's removeAll leaves foreign services alone, so the one used in these tests
        // is emptied separately.
        systemSecretStore().removeAll("some.other.service");
    }

    // How many items the keyring holds for (service, account).
    static int itemCount(const char* service, const char* account) {
        // Asks libsecret directly instead of the store under test, so that duplicates the store
        // would not show are counted.
        GHashTable* attributes = secret_attributes_build(
            &schema(), "service", service, "account", account, nullptr);
        GError* error = nullptr;
        // Without SECRET_SEARCH_ALL at most one match comes back and a duplicate would go
        // unnoticed.
        GList* items = secret_password_searchv_sync(&schema(), attributes, SECRET_SEARCH_ALL, nullptr, &error);
        g_hash_table_unref(attributes);
        if (error) {
            g_error_free(error);
            // A failed search gives -1, so it cannot pass for "no items".
            return -1;
        }
        const int n = static_cast<int>(g_list_length(items));
        g_list_free_full(items, g_object_unref);
        return n;
    }
    // DONT_MATCH_NAME makes a search go by the attributes alone, whatever schema name an item was
    // saved with. The entry with a null name ends the attribute list.
    static const SecretSchema& schema() {
        static const SecretSchema s = {"org.freedesktop.Secret.Generic",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                       0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        return s;
    }

    // Static because the suite's set-up and tear-down are static and each test runs in a fixture
    // object of its own.
    static inline PrivateKeyring* keyring_ = nullptr;
    static inline bool ready_ = false;
    static inline std::string why_;
};

TEST_F(RealKeyring, SaveReadAndReplaceKeepOneItem) {
    auto& keychain = KeychainStore::shared();
    EXPECT_EQ(keychain.get("togetherApiKey"), std::nullopt);
    EXPECT_FALSE(keychain.lookup("togetherApiKey").unreadable);
    EXPECT_TRUE(keychain.set("first-key", "togetherApiKey"));
    // The second value has Cyrillic letters, so the round trip also covers text of more than one
    // byte per character.
    EXPECT_TRUE(keychain.set("second-key ключ", "togetherApiKey"));
    EXPECT_EQ(keychain.get("togetherApiKey"), "second-key ключ");
    EXPECT_EQ(itemCount(kCurrent, "togetherApiKey"), 1);
}

TEST_F(RealKeyring, LegacyItemIsCopiedAndEmptyValueRemovesBothServices) {
    auto& store = systemSecretStore();
    // Written through the store itself, since KeychainStore saves under the current service.
    ASSERT_TRUE(store.store(kLegacy, "togetherApiKey", "legacy-key"));
    auto& keychain = KeychainStore::shared();
    EXPECT_EQ(keychain.get("togetherApiKey"), "legacy-key");
    // The read made a copy: each service now holds one item, and the legacy one was not moved
    // away.
    EXPECT_EQ(itemCount(kCurrent, "togetherApiKey"), 1);
    EXPECT_EQ(itemCount(kLegacy, "togetherApiKey"), 1);

    EXPECT_TRUE(keychain.set("", "togetherApiKey"));
    EXPECT_EQ(itemCount(kCurrent, "togetherApiKey"), 0);
    EXPECT_EQ(itemCount(kLegacy, "togetherApiKey"), 0);
    EXPECT_EQ(keychain.get("togetherApiKey"), std::nullopt);
}

TEST_F(RealKeyring, RemoveAllClearsBothServicesOnly) {
    auto& store = systemSecretStore();
    ASSERT_TRUE(store.store(kCurrent, "a", "1"));
    ASSERT_TRUE(store.store(kCurrent, "b", "2"));
    ASSERT_TRUE(store.store(kLegacy, "a", "3"));
    ASSERT_TRUE(store.store("some.other.service", "a", "4"));
    KeychainStore::shared().removeAll();
    EXPECT_EQ(itemCount(kCurrent, "a") + itemCount(kCurrent, "b") + itemCount(kLegacy, "a"), 0);
    EXPECT_EQ(store.read("some.other.service", "a").value, "4");
}

TEST_F(RealKeyring, BytesThatAreNotUTF8ReadAsNone) {
    // The length is given because the third byte is zero and would otherwise end the string after
    // two bytes.
    ASSERT_TRUE(systemSecretStore().store(kCurrent, "togetherApiKey", std::string("\xff\xfe\x00k", 4)));
    const auto read = KeychainStore::shared().lookup("togetherApiKey");
    EXPECT_EQ(read.value, std::nullopt);
    EXPECT_FALSE(read.unreadable);
}

TEST_F(RealKeyring, LockedKeyringIsUnreadableAndARefusedSaveKeepsTheOldKey) {
    auto& keychain = KeychainStore::shared();
    ASSERT_TRUE(keychain.set("old-key", "togetherApiKey"));

    // LOAD_COLLECTIONS is needed for the list fetched below; without it the service may not have
    // its collections loaded.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
    ASSERT_TRUE(service);
    GList* collections = secret_service_get_collections(service);
    // Returns how many collections were locked. With none locked, the checks below would be run on
    // an open keyring.
    ASSERT_GT(secret_service_lock_sync(service, collections, nullptr, nullptr, nullptr), 0);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);

    // Nobody can answer the unlock prompt here, so the keyring stays locked.
    const auto locked = keychain.lookup("togetherApiKey");
    EXPECT_TRUE(locked.unreadable);
    EXPECT_EQ(locked.value, std::nullopt);
    EXPECT_FALSE(keychain.set("new-key", "togetherApiKey"));
    EXPECT_FALSE(keychain.set("", "togetherApiKey"));  // the removal did not happen either

    std::string why;
    // The new daemon unlocks the same files with the same password. Finding "old-key" shows that
    // neither the refused save nor the refused removal touched the item, and the keyring is left
    // open for other tests.
    ASSERT_TRUE(keyring_->restartKeyring(why)) << why;
    EXPECT_EQ(keychain.get("togetherApiKey"), "old-key");
}

}  // namespace
}  // namespace morvela
