// The state behind the analysis-engine settings: which modules scan on their own after a load, the
// user's AI access token as typed, its connection test, and the AI-analysis switch. This is the
// only place where a token becomes verified: a successful connection test stores the token in the
// keyring and its fingerprint in the user defaults. Everything else here only reads that gate or
// takes it away again.
//
// The state is the view's own and starts afresh with every model; what lasts is what was written
// to the keyring, the user defaults and the settings on the way. A connection test writes only
// while the form still holds what was tested: editing, Remove Key, Save and closing the form
// abandon it. The token itself never leaves
// this object except into the keyring and the connection test's Authorization header.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "analysis/records.hpp"
#include "core/settings_store.hpp"
#include "platform/observable.hpp"

namespace morvela {

// The line under the test button. `none` shows no line.
enum class AIConnectionStatus {
    none,
    previouslyVerified,  // the sheet opened with a verified token
    checking,            // a test runs
    verified,            // a test succeeded and the token is stored
    failed,              // a test failed, whatever the reason
    removed,             // Remove Key
    enableFirst,         // an AI module was switched on without a ready key
};

// The status line in the interface language; empty for `none`. Never holds the token or the
// kind of failure.
std::string aiConnectionStatusText(AIConnectionStatus status, const std::string& language);

// Whether a module's automatic-scan switch shows on: the AI modules only with a ready key.
bool autoScanSwitchShownOn(SecurityModule module, const std::set<SecurityModule>& autoScan, bool keyReady);

class VeritaglassSettingsModel : public std::enable_shared_from_this<VeritaglassSettingsModel> {
public:
    static std::shared_ptr<VeritaglassSettingsModel> create(std::shared_ptr<SettingsStore> settings);

    // Fires after every change of the state below (a connection test's outcome arrives later).
    Signal<> changed;

    const std::string& apiKey() const { return apiKey_; }
    bool enableAI() const { return enableAI_; }
    AIConnectionStatus connectionStatus() const { return status_; }
    bool connectionSucceeded() const { return succeeded_; }
    bool testingConnection() const { return testing_; }

    // The token without white space and line breaks at either end, as every use takes it.
    std::string trimmedKey() const;
    // Whether the trimmed token in the field passed a test (never for an empty one).
    bool keyVerified() const;
    // The controls' enabled states.
    bool canTest() const;
    bool canEnableAI() const { return keyVerified(); }
    bool canSave() const;

    // Each time the view is shown: the stored token, the AI switch and, for a verified token,
    // the green line.
    void appear();
    // Every change of the token field. Touches no store.
    void editKey(const std::string& text);
    // The AI switch; written to the settings only by save().
    void setEnableAI(bool on);
    // Tests the trimmed token against the service's model list; the outcome arrives on a later
    // main-loop turn. It is applied only while the test is still the form's latest: an edit,
    // Remove Key, Save or close() in between abandon it, and the model's end drops it too.
    void testConnection();
    // Empties the field, deletes the stored token and takes AI analysis away.
    void removeKey();
    // Stores what the form holds (or deletes the token for an empty field). The caller closes
    // the view afterwards.
    void save();
    // The form is no longer shown: a test still running is abandoned.
    void close();
    // A module's automatic-scan switch was changed by the user; stored at once. An AI module
    // without a ready key is refused with the "enable first" line.
    void setModule(SecurityModule module, bool on);

    // Whether AI analysis is on and the stored token is verified (reads the keyring).
    static bool keyReady();

private:
    explicit VeritaglassSettingsModel(std::shared_ptr<SettingsStore> settings) : settings_(std::move(settings)) {}
    void setStatus(AIConnectionStatus status, bool succeeded);
    void testFinished(bool passed);
    // Starts a new generation: the outcome of a running test will change nothing.
    void abandonTest();

    std::shared_ptr<SettingsStore> settings_;
    std::string apiKey_;
    bool enableAI_ = false;
    AIConnectionStatus status_ = AIConnectionStatus::none;
    bool succeeded_ = false;
    bool testing_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace morvela
