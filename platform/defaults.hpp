// User defaults: the browser's small key-value settings. One key per setting; a key is either
// absent or holds a JSON value of its own type (string, Boolean, number, array). Every owner of a
// key shares the one process-wide instance, so two owners never overwrite each other's keys.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvela {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<nlohmann::json> object(const std::string& key) const = 0;
    virtual void set(const std::string& key, nlohmann::json value) = 0;
    virtual void remove(const std::string& key) = 0;

    // Typed reads that give nothing when the key is absent or holds another kind of value.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;  // only a stored Boolean
    std::optional<double> number(const std::string& key) const;  // only a stored number
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;

    // The defaults' own Boolean conversion: absent reads false; a Boolean as itself; a number is
    // true when non-zero; a string is true when it starts (after blanks and signs/zeros) with a
    // non-zero digit or with "y"/"Y"/"t"/"T"; anything else false.
    bool boolValue(const std::string& key) const;
};

// The real store: a JSON object in one file, rewritten atomically (temporary file + rename,
// mode 0600) after every change. Unreadable or malformed files start empty and are kept aside
// ("defaults.json.corrupt", or a numbered name) before the first write, so a damaged file is
// never silently replaced; failed writes are ignored, as local persistence fails silently.
class JsonFileDefaults final : public UserDefaults {
public:
    explicit JsonFileDefaults(std::string path);

    std::optional<nlohmann::json> object(const std::string& key) const override;
    void set(const std::string& key, nlohmann::json value) override;
    void remove(const std::string& key) override;
    const std::string& path() const { return path_; }

private:
    void save();
    std::string path_;
    nlohmann::json values_ = nlohmann::json::object();
    bool moveAsidePending_ = false;
};

class MemoryDefaults final : public UserDefaults {
public:
    std::optional<nlohmann::json> object(const std::string& key) const override;
    void set(const std::string& key, nlohmann::json value) override;
    void remove(const std::string& key) override;
    int writes = 0;  // how many set/remove calls reached the store

private:
    nlohmann::json values_ = nlohmann::json::object();
};

// The process-wide defaults. The application uses "$XDG_CONFIG_HOME/Morvela/defaults.json"
// unless something else was installed first (tests install MemoryDefaults).
UserDefaults& standardDefaults();
void setStandardDefaults(std::shared_ptr<UserDefaults> defaults);

}  // namespace morvela
