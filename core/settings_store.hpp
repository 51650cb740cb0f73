// The browser's persistent preferences. One instance per process; every setting is read once at
// creation (with defaults and clamps that are not written back) and written at every assignment,
// even when the value is unchanged.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "analysis/records.hpp"
#include "platform/defaults.hpp"
#include "platform/observable.hpp"

namespace morvela {

// A published setting that writes itself to the user defaults whenever it is assigned.
template <class T>
class Setting {
public:
    using Writer = void (*)(UserDefaults&, const std::string&, const T&);
    Setting(const Signal<>& owner, UserDefaults& defaults, std::string key, T initial, Writer write)
        : value_(owner, std::move(initial)), defaults_(&defaults), key_(std::move(key)), write_(write) {}

    const T& get() const { return value_.get(); }
    operator const T&() const { return value_.get(); }
    Setting& operator=(T v) {
        set(std::move(v));
        return *this;
    }
    void set(T v) {
        value_.set(std::move(v));
        write_(*defaults_, key_, value_.get());
    }
    Source<T> source() const { return value_.source(); }
    const std::string& key() const { return key_; }

private:
    Published<T> value_;
    UserDefaults* defaults_;
    std::string key_;
    Writer write_;
};

class SettingsStore {
public:
    static std::shared_ptr<SettingsStore> shared();
    static void resetSharedForTesting();
    // A store over explicit defaults and languages (the shared one uses the standard defaults
    // and the system's preferred languages).
    static std::shared_ptr<SettingsStore> make(UserDefaults& defaults,
                                               const std::vector<std::string>& preferredLanguages);

    Signal<> objectWillChange;
    UserDefaults& defaults;

    Setting<std::string> browserLanguage;
    Setting<std::string> homePage;
    Setting<std::string> searchEngine;
    Setting<bool> showBookmarks;
    Setting<bool> blockPopups;
    Setting<bool> aiProviderEnabled;
    Setting<std::set<SecurityModule>> autoScan;
    Setting<bool> enhancedReadinessConfigured;
    Setting<bool> enhancedReadinessEnabled;
    Setting<double> hostsMonitorIntervalMinutes;

private:
    SettingsStore(UserDefaults& defaults, const std::vector<std::string>& preferredLanguages);
};

}  // namespace morvela
