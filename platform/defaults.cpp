/*
 * Turns stored JSON values into typed settings and keeps them either in a file or in memory. The
 * typed reads all go through the virtual object(), so both stores share one set of conversion
 * rules. The file store reads its file once, in the constructor, and then answers from memory; a
 * set or remove changes memory first and then writes out the whole object. One shared holder
 * supplies the process-wide instance, creating the file store if nothing is installed at the time
 * of the call.
 */
#include "platform/defaults.hpp"

#include <cctype>

#include "platform/files.hpp"

namespace morvela {

using nlohmann::json;

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto v = object(key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
    auto v = object(key);
    if (v && v->is_boolean()) return v->get<bool>();
    return std::nullopt;
}

std::optional<double> UserDefaults::number(const std::string& key) const {
    auto v = object(key);
    if (v && v->is_number()) return v->get<double>();
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : *v) {
        // One item of another type rejects the whole array: ["a", 1] gives nothing rather than
        // ["a"]. An empty array gives an empty vector, which stays distinct from an absent key.
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

bool UserDefaults::boolValue(const std::string& key) const {
    auto v = object(key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    if (!v->is_string()) return false;
    const std::string s = v->get<std::string>();
    // The skips run in a fixed order: blanks, signs, zeros. " +05" stops at '5' and is true, "000"
    // runs off the end and is false, and "0.5" stops at '.' and is false.
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    const char c = s[i];
    return (c >= '1' && c <= '9') || c == 'y' || c == 'Y' || c == 't' || c == 'T';
}

// ----- JsonFileDefaults --------------------------------------------------------------------

JsonFileDefaults::JsonFileDefaults(std::string path) : path_(std::move(path)) {
    if (!files::exists(path_)) return;
    if (auto text = files::readWhole(path_)) {
        auto parsed = json::parse(*text, nullptr, /*allow_exceptions=*/false);
        // A failed parse yields a discarded value instead of throwing, and it fails this test just
        // as a valid array or number does. values_ must stay an object for the keyed lookups and
        // writes below.
        if (parsed.is_object()) {
            values_ = std::move(parsed);
            return;
        }
    }
    moveAsidePending_ = true;
}

std::optional<json> JsonFileDefaults::object(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void JsonFileDefaults::set(const std::string& key, json value) {
    values_[key] = std::move(value);
    save();
}

void JsonFileDefaults::remove(const std::string& key) {
    values_.erase(key);
    save();
}

void JsonFileDefaults::save() {
    auto slash = path_.rfind('/');
    if (slash != std::string::npos) files::makeDirectories(path_.substr(0, slash), 0700);
    if (moveAsidePending_) {
        // Keep what could not be read; if it cannot be moved, do not overwrite it either.
        if (!files::moveAside(path_)) return;
        // Cleared only once the move succeeds, so after a failure each later save tries again
        // while the changes live on in memory.
        moveAsidePending_ = false;
    }
    // Invalid UTF-8 in a stored string must not lose the whole file: replace it.
    files::writeAtomically(path_, values_.dump(2, ' ', false, json::error_handler_t::replace) + "\n",
                           0600);
}

// ----- MemoryDefaults ----------------------------------------------------------------------

std::optional<json> MemoryDefaults::object(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void MemoryDefaults::set(const std::string& key, json value) {
    values_[key] = std::move(value);
    ++writes;
}

void MemoryDefaults::remove(const std::string& key) {
    values_.erase(key);
    ++writes;
}

// ----- the shared instance -----------------------------------------------------------------

namespace {
std::shared_ptr<UserDefaults>& installedDefaults() {
    static std::shared_ptr<UserDefaults> d;
    return d;
}
}  // namespace

UserDefaults& standardDefaults() {
    auto& d = installedDefaults();
    // The caller gets a reference without ownership, so it should not be kept across
    // setStandardDefaults(), which releases the holder's share. Installing null makes the next
    // call build a new file store.
    if (!d) d = std::make_shared<JsonFileDefaults>(files::configHome() + "/Morvela/defaults.json");
    return *d;
}

void setStandardDefaults(std::shared_ptr<UserDefaults> defaults) {
    installedDefaults() = std::move(defaults);
}

}  // namespace morvela
