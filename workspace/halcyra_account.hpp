// The AI workspace's own switch and its own secrets.
//
// `HalcyraAccount` holds the workspace AI switch, the first of the two conditions under which the
// workspace may send anything to the outside AI service (the second, a verified AI key, is tested
// by the automation run). It lives apart from the analysis switch of the settings: turning the
// workspace on does not turn AI page analysis on, nor the other way round.
//
// `HalcyraSecrets` keeps the workspace's texts (the work profiles and the selected profile) in the
// user's keyring under a service name of its own, apart from the browser's `KeychainStore`, so
// clearing the browser's saved keys leaves the profiles alone and the profiles never touch the
// AI access key. Nothing of either is written to a file in the clear.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/settings_store.hpp"
#include "platform/observable.hpp"

namespace morvela {

class HalcyraAccount {
public:
    static constexpr const char* kEnabledDefaultsKey = "workspace.aiEnabled";

    // The single instance, made on first use from the standard user defaults.
    static std::shared_ptr<HalcyraAccount> shared();
    // Makes the next shared() read the defaults afresh (tests install new defaults per test).
    static void resetSharedForTesting();

    Signal<> objectWillChange;
    // The switch; starts as the defaults' Boolean under "workspace.aiEnabled" (absent: off). Every
    // assignment, an unchanged value too, announces the change and then writes the default.
    Setting<bool> aiEnabled;

private:
    HalcyraAccount();
};

namespace HalcyraSecrets {

// The application's identifier (of the running GApplication), or "com.morvela.browser" without
// one, followed by ".workspace". Asked afresh on every use.
std::string service();

struct Lookup {
    std::optional<std::string> value;  // the stored UTF-8 text; none when missing or not UTF-8
    bool unreadable = false;           // the keyring could not be asked (none running, locked)
};
// The text under `account`, telling a missing item from a keyring that cannot be read.
Lookup lookup(const std::string& account);
// The text under `account`, or none (missing, not UTF-8, or the keyring cannot be read).
std::optional<std::string> get(const std::string& account);
// Stores `value` under `account`, replacing the item in one step (a refused write keeps the old
// item); none or the empty text deletes the item. Failures are not reported.
void put(const std::string& account, const std::optional<std::string>& value);
// The same, telling whether the keyring now holds what was asked.
bool store(const std::string& account, const std::optional<std::string>& value);

}  // namespace HalcyraSecrets

}  // namespace morvela
