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

    // What the store knows of the stored list.
    enum class ListState {
        read,         // read (or nothing stored): `items` is what the keyring holds
        unreadable,   // the keyring could not be read (locked, no keyring running): asked again
                      // before every write, and never written over while it cannot be read
        undecodable,  // the stored text is no profile list: kept aside before the first write
    };
    ListState listState() const { return listState_; }
    // Reads the list and the selection again where the keyring would not give them before; what
    // it holds then becomes `items` and `selected` (the first profile when none is stored).
    void refresh();

    // How a write of the list went. On failure nothing changed, in the keyring or in memory.
    struct Write {
        bool saved = false;
        // The keyring account the undecodable list was copied to before this write replaced it.
        std::optional<std::string> keptAside;
    };
    // Replaces the profile with the same id in place, or appends it; then stores the list and
    // selects it.
    Write save(const WorkProfile& profile);
    // Removes every profile with `id`, stores the list (also when nothing was removed) and, when
    // the profile was selected, selects the first remaining one (or nothing).
    Write remove(const std::string& id);

private:
    WorkProfiles();
    void load();
    void readList();
    void readSelection();
    Write persist(const std::vector<WorkProfile>& list);

    Published<std::vector<WorkProfile>> items_{objectWillChange, {}};
    Published<std::optional<std::string>> selected_{objectWillChange, std::nullopt};
    ListState listState_ = ListState::read;
    bool selectionUnread_ = false;  // the keyring would not give the selection when it was read
};

}  // namespace morvela
