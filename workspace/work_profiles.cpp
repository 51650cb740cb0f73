#include "workspace/work_profiles.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "workspace/halcyra_account.hpp"

namespace morvela {

namespace {

using nlohmann::json;

std::shared_ptr<WorkProfiles>& sharedSlot() {
    static std::shared_ptr<WorkProfiles> s;
    return s;
}

// "profiles.corrupt", else "profiles.corrupt 2", "profiles.corrupt 3", ...: an account that holds
// nothing yet. None while the keyring cannot be asked.
std::optional<std::string> asideAccount() {
    std::string candidate = std::string(WorkProfiles::kProfilesAccount) + ".corrupt";
    for (int n = 2;; ++n) {
        const auto existing = HalcyraSecrets::lookup(candidate);
        if (existing.unreadable) return std::nullopt;
        if (!existing.value) return candidate;
        candidate = std::string(WorkProfiles::kProfilesAccount) + ".corrupt " + std::to_string(n);
    }
}

}  // namespace

std::optional<std::string> encodeWorkProfiles(const std::vector<WorkProfile>& items) {
    json list = json::array();
    for (const auto& p : items) {
        // The object's keys are written in name order, which is the stored order id, name, notes.
        list.push_back({{"id", p.id}, {"name", p.name}, {"notes", p.notes}});
    }
    try {
        return list.dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<WorkProfile>> decodeWorkProfiles(const std::string& text) {
    const json list = json::parse(text, nullptr, false);
    if (!list.is_array()) return std::nullopt;
    std::vector<WorkProfile> out;
    out.reserve(list.size());
    for (const auto& e : list) {
        if (!e.is_object()) return std::nullopt;
        const auto id = e.find("id"), name = e.find("name"), notes = e.find("notes");
        if (id == e.end() || name == e.end() || notes == e.end() || !id->is_string() || !name->is_string() ||
            !notes->is_string()) {
            return std::nullopt;
        }
        auto uuid = canonicalUUID(id->get<std::string>());
        if (!uuid) return std::nullopt;
        out.push_back(WorkProfile{std::move(*uuid), name->get<std::string>(), notes->get<std::string>()});
    }
    return out;
}

std::shared_ptr<WorkProfiles> WorkProfiles::shared() {
    auto& slot = sharedSlot();
    if (!slot) {
        slot.reset(new WorkProfiles());
        slot->load();
    }
    return slot;
}

void WorkProfiles::resetSharedForTesting() { sharedSlot().reset(); }

WorkProfiles::WorkProfiles() = default;

void WorkProfiles::readList() {
    const auto stored = HalcyraSecrets::lookup(kProfilesAccount);
    if (stored.unreadable) {
        // Whatever the keyring holds is unknown: nothing may replace it unseen.
        listState_ = ListState::unreadable;
        return;
    }
    if (!stored.value) {
        listState_ = ListState::read;
        return;
    }
    if (auto decoded = decodeWorkProfiles(*stored.value)) {
        items_ = std::move(*decoded);
        listState_ = ListState::read;
    } else {
        listState_ = ListState::undecodable;
    }
}

void WorkProfiles::readSelection() {
    const auto storedSelection = HalcyraSecrets::lookup(kSelectedAccount);
    std::optional<std::string> candidate;
    if (storedSelection.value) candidate = canonicalUUID(*storedSelection.value);
    if (!candidate && !items_->empty()) candidate = items_->front().id;
    selectionUnread_ = storedSelection.unreadable;
    if (selectionUnread_) {
        // Writing back would delete or replace a selection that could not be read.
        selected_ = std::move(candidate);
    } else {
        setSelected(std::move(candidate));
    }
}

void WorkProfiles::load() {
    readList();
    readSelection();
}

void WorkProfiles::refresh() {
    bool listArrived = false;
    if (listState_ == ListState::unreadable) {
        readList();
        listArrived = listState_ != ListState::unreadable;
    }
    // The selection is chosen again as when loading, now that the list is known.
    if (selectionUnread_ || (listArrived && !selected_.get())) readSelection();
}

void WorkProfiles::setSelected(std::optional<std::string> id) {
    selected_ = std::move(id);
    HalcyraSecrets::put(kSelectedAccount, selected_.get());
}

std::optional<WorkProfile> WorkProfiles::current() const {
    if (!selected_.get()) return std::nullopt;
    const auto& list = items_.get();
    const auto it = std::find_if(list.begin(), list.end(), [&](const WorkProfile& p) { return p.id == *selected_.get(); });
    if (it == list.end()) return std::nullopt;
    return *it;
}

WorkProfiles::Write WorkProfiles::save(const WorkProfile& profile) {
    const WorkProfile copy = profile;  // `profile` may be an element of the list about to change
    // A list the keyring would not give is read first, so the change goes onto what is stored.
    refresh();
    if (listState_ == ListState::unreadable) return {};
    auto list = items_.get();
    const auto it = std::find_if(list.begin(), list.end(), [&](const WorkProfile& p) { return p.id == copy.id; });
    if (it != list.end()) {
        *it = copy;
    } else {
        list.push_back(copy);
    }
    auto written = persist(list);
    if (!written.saved) return written;
    items_ = std::move(list);
    setSelected(copy.id);
    return written;
}

WorkProfiles::Write WorkProfiles::remove(const std::string& id) {
    const std::string key = id;  // `id` may live in the list about to shift
    refresh();
    if (listState_ == ListState::unreadable) return {};
    auto list = items_.get();
    std::erase_if(list, [&](const WorkProfile& p) { return p.id == key; });
    auto written = persist(list);
    if (!written.saved) return written;
    items_ = std::move(list);
    if (selected_.get() == key) {
        setSelected(items_->empty() ? std::nullopt : std::optional<std::string>(items_->front().id));
    }
    return written;
}

WorkProfiles::Write WorkProfiles::persist(const std::vector<WorkProfile>& list) {
    const auto text = encodeWorkProfiles(list);
    if (!text) return {};
    Write written;
    if (listState_ == ListState::undecodable) {
        // Keep what could not be decoded; when it cannot be kept, do not overwrite it either.
        const auto stored = HalcyraSecrets::lookup(kProfilesAccount);
        if (stored.unreadable) return {};
        if (stored.value) {
            const auto aside = asideAccount();
            if (!aside || !HalcyraSecrets::store(*aside, stored.value)) return {};
            written.keptAside = aside;
        }
        listState_ = ListState::read;
    }
    written.saved = HalcyraSecrets::store(kProfilesAccount, *text);
    return written;
}

}  // namespace morvela
