/*
 * Loads the preferences from the user defaults into observable settings and supplies the functions
 * that write them back. The constructor gives each Setting its key, its initial value and a
 * writer; a later assignment updates the published value first and then calls that writer. The
 * store and its settings refer to the defaults object without owning it, so it must outlive them.
 */
#include "core/settings_store.hpp"

#include <algorithm>
#include <cmath>

#include "core/app_language.hpp"
#include "core/session_search.hpp"
#include "platform/system.hpp"

namespace morvela {

namespace {

std::shared_ptr<SettingsStore>& sharedSlot() {
    static std::shared_ptr<SettingsStore> s;
    return s;
}

// The writers take even bool and double by const reference, because their signatures must match
// Setting's Writer pointer type.
void writeString(UserDefaults& d, const std::string& k, const std::string& v) { d.set(k, v); }
void writeBool(UserDefaults& d, const std::string& k, const bool& v) { d.set(k, v); }
void writeDouble(UserDefaults& d, const std::string& k, const double& v) { d.set(k, v); }
// Modules are stored by raw name, in the set's order. An empty set is written as an empty array;
// the key is not removed.
void writeModules(UserDefaults& d, const std::string& k, const std::set<SecurityModule>& v) {
    nlohmann::json arr = nlohmann::json::array();
    for (auto m : v) arr.push_back(std::string(rawValue(m)));
    d.set(k, arr);
}

std::set<SecurityModule> readModules(const UserDefaults& d) {
    auto stored = d.stringArray("autoScanModules");
    // Only a missing list gives the phishing default. A list that is present but holds no known
    // name gives an empty set.
    if (!stored) return {SecurityModule::phishing};
    std::set<SecurityModule> out;
    for (const auto& s : *stored) {
        // Unknown names are dropped from the set but stay in the defaults until the next
        // assignment overwrites the list.
        if (auto m = securityModuleFromRaw(s)) out.insert(*m);
    }
    return out;
}

double readInterval(const UserDefaults& d) {
    double v = d.number("hostsMonitorIntervalMinutes").value_or(15.0);
    // NaN has to go before the clamp: comparisons with it are false, so max and min would both
    // hand it through. A stored 2 then becomes 5, and 90 becomes 60.
    if (std::isnan(v)) v = 15.0;
    return std::min(std::max(v, 5.0), 60.0);
}

}  // namespace

// Members are initialised in the order the class declares them, so objectWillChange must stay
// declared ahead of the settings that receive it here.
SettingsStore::SettingsStore(UserDefaults& d, const std::vector<std::string>& preferred)
    : defaults(d),
      browserLanguage(objectWillChange, d, "browserLanguage",
                      AppLanguage::resolve(d.string("browserLanguage"), preferred), writeString),
      homePage(objectWillChange, d, "homePage",
               d.string("homePage").value_or(home(SessionProvider::google).absoluteString()),
               writeString),
      searchEngine(objectWillChange, d, "searchEngine", d.string("searchEngine").value_or("google"),
                   writeString),
      showBookmarks(objectWillChange, d, "showBookmarks", d.boolean("showBookmarks").value_or(true),
                    writeBool),
      blockPopups(objectWillChange, d, "blockPopups", d.boolean("blockPopups").value_or(true),
                  writeBool),
      aiProviderEnabled(objectWillChange, d, "aiProviderEnabled", d.boolValue("aiProviderEnabled"),
                        writeBool),
      autoScan(objectWillChange, d, "autoScanModules", readModules(d), writeModules),
      enhancedReadinessConfigured(objectWillChange, d, "enhancedReadinessConfigured",
                                  d.boolValue("enhancedReadinessConfigured"), writeBool),
      enhancedReadinessEnabled(objectWillChange, d, "enhancedReadinessEnabled",
                               d.boolValue("enhancedReadinessEnabled"), writeBool),
      hostsMonitorIntervalMinutes(objectWillChange, d, "hostsMonitorIntervalMinutes",
                                  readInterval(d), writeDouble) {}

std::shared_ptr<SettingsStore> SettingsStore::make(UserDefaults& d,
                                                   const std::vector<std::string>& preferred) {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<SettingsStore>(new SettingsStore(d, preferred));
}

std::shared_ptr<SettingsStore> SettingsStore::shared() {
    auto& s = sharedSlot();
    if (!s) s = make(standardDefaults(), preferredLanguages());
    return s;
}

void SettingsStore::resetSharedForTesting() { sharedSlot().reset(); }

}  // namespace morvela
