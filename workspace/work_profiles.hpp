// The user's work profiles: what the AI workspace tells the outside AI service about the person it
// fills forms for (a name and free-form notes: facts and the voice to write in), and which one is
// selected. Both live only in the workspace's own keyring items (`HalcyraSecrets`): the whole list
// as one JSON text under "profiles", the selected id under "selectedProfile". The notes hold
// personal facts, so nothing of this is ever written to a file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/observable.hpp"
#include "platform/system.hpp"

namespace morvela {

struct WorkProfile {
    std::string id = newUUID();  // upper-case canonical UUID; never changes once made
    std::string name;
    std::string notes;  // free-form facts and writing voice, sent to the AI service as the profile
    bool operator==(const WorkProfile&) const = default;
};

// The stored form: a compact JSON array of {"id","name","notes"} objects in list order. Reading
// accepts any key order, ignores unknown keys and any letter case of the id (kept upper-case), and
// fails as a whole when an element misses a key or holds a value of the wrong kind. Writing
// fails (none) only for a text that is not UTF-8.
std::optional<std::string> encodeWorkProfiles(const std::vector<WorkProfile>& items);
std::optional<std::vector<WorkProfile>> decodeWorkProfiles(const std::string& text);

class WorkProfiles {
public:
    static constexpr const char* kProfilesAccount = "profiles";
    static constexpr const char* kSelectedAccount = "selectedProfile";

    // The single store, loaded from the keyring on first use.
    static std::shared_ptr<WorkProfiles> shared();
    // Makes the next shared() load afresh (tests install a new keyring per test).
    static void resetSharedForTesting();

    Signal<> objectWillChange;

    // All profiles in stored order, new ones at the end. Changed only through save and remove.
    const Published<std::vector<WorkProfile>>& items() const { return items_; }
    // The selected profile's id; may name an id that is not in `items` (only when such an id was
    // stored), and then `current()` is none.
    const Published<std::optional<std::string>>& selected() const { return selected_; }
    // Selects `id` (an unchanged value too) and stores it under "selectedProfile" at once; none
    // deletes that item.
    void setSelected(std::optional<std::string> id);
    // The first profile of `items` whose id is the selected one.
    std::optional<WorkProfile> current() const;

    // Replaces the profile with the same id in place, or appends it; then selects it and stores
    // the list.
    void save(const WorkProfile& profile);
    // Removes every profile with `id`; when it was selected, selects the first remaining one (or
    // nothing); stores the list, also when nothing was removed.
    void remove(const std::string& id);

private:
    WorkProfiles();
    void load();
    void persist();

    Published<std::vector<WorkProfile>> items_{objectWillChange, {}};
    Published<std::optional<std::string>> selected_{objectWillChange, std::nullopt};
    // The stored list could not be decoded, or the keyring could not be read when loading: what
    // the keyring holds is copied aside ("profiles.corrupt", or a numbered name) before the first
    // write replaces it, and nothing is written while the keyring still cannot be read.
    bool moveAsidePending_ = false;
};

}  // namespace morvela
