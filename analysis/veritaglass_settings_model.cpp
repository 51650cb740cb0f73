/*
 * Holds the settings form in memory and carries it to and from the keyring, the user defaults and
 * the settings store. appear() loads the form, edits change only its fields, and save() or
 * removeKey() write it out; a module switch is written directly. A connection test runs
 * asynchronously and reports back through testFinished(). A generation counter ties each outcome
 * to the form that started it, so methods that make a running test obsolete call abandonTest()
 * before they touch the token or the stores.
 */
#include "analysis/veritaglass_settings_model.hpp"

#include "analysis/ai_provider_access.hpp"
#include "analysis/ai_text_sample.hpp"
#include "analysis/provider_client.hpp"
#include "core/app_language.hpp"
#include "core/keychain_store.hpp"
#include "platform/defaults.hpp"

namespace morvela {

std::string aiConnectionStatusText(AIConnectionStatus status, const std::string& language) {
    switch (status) {
        case AIConnectionStatus::none: return {};
        case AIConnectionStatus::previouslyVerified:
            return tr(language, "Connection previously verified.", "Подключение ранее проверено.");
        case AIConnectionStatus::checking: return tr(language, "Checking AI access…", "Проверка доступа к ИИ…");
        case AIConnectionStatus::verified:
            return tr(language, "Connection verified. Now enable AI analysis.",
                      "Подключение проверено. Теперь включите ИИ-анализ.");
        case AIConnectionStatus::failed: return tr(language, "Connection failed.", "Ошибка подключения.");
        case AIConnectionStatus::removed: return tr(language, "Token removed.", "Токен удалён.");
        case AIConnectionStatus::enableFirst:
            return tr(language, "Test the token and enable AI analysis first.",
                      "Сначала проверьте токен и включите ИИ-анализ.");
    }
    // Reached only by a value that is none of the enumerators. With no default case, a compiler
    // can warn when a new status has no text.
    return {};
}

// Affects the display only. An AI module that is in the set shows off while the key is not ready
// and shows on again once it is, without the set being changed.
bool autoScanSwitchShownOn(SecurityModule module, const std::set<SecurityModule>& autoScan, bool keyReady) {
    if (isAIAnalysis(module) && !keyReady) return false;
    return autoScan.contains(module);
}

// The constructor is private, so std::make_shared cannot call it. Shared ownership is required
// because testConnection() uses weak_from_this().
std::shared_ptr<VeritaglassSettingsModel> VeritaglassSettingsModel::create(std::shared_ptr<SettingsStore> settings) {
    return std::shared_ptr<VeritaglassSettingsModel>(new VeritaglassSettingsModel(std::move(settings)));
}

std::string VeritaglassSettingsModel::trimmedKey() const { return trimmedText(apiKey_); }

bool VeritaglassSettingsModel::keyVerified() const { return AIProviderAccess::isVerified(apiKey_); }

bool VeritaglassSettingsModel::canTest() const { return !testing_ && !trimmedKey().empty(); }

// An empty field can be saved because saving it means deleting the stored token.
bool VeritaglassSettingsModel::canSave() const { return trimmedKey().empty() || keyVerified(); }

// Asks about the stored token, not the text in the field, so an unsaved edit does not change the
// answer.
bool VeritaglassSettingsModel::keyReady() { return AIProviderAccess::currentKeyIfReady().has_value(); }

// Emits nothing; callers fire `changed` once all their fields are consistent.
void VeritaglassSettingsModel::setStatus(AIConnectionStatus status, bool succeeded) {
    status_ = status;
    succeeded_ = succeeded;
}

void VeritaglassSettingsModel::appear() {
    apiKey_ = KeychainStore::shared().get(AIProviderAccess::kKeyAccount).value_or(std::string());
    const bool verified = keyVerified();
    // The saved switch alone is not enough: without a verified token the form shows AI analysis
    // off.
    enableAI_ = settings_->aiProviderEnabled.get() && verified;
    if (verified) setStatus(AIConnectionStatus::previouslyVerified, true);
    changed.emit();
}

void VeritaglassSettingsModel::editKey(const std::string& text) {
    // Setting the same text again must not abandon a running test.
    if (text == apiKey_) return;
    abandonTest();
    apiKey_ = text;
    // Typing a verified token back in does not restore the switch that an earlier edit turned off;
    // the user has to set it again.
    if (!keyVerified()) {
        enableAI_ = false;
        setStatus(AIConnectionStatus::none, false);
    }
    changed.emit();
}

void VeritaglassSettingsModel::setEnableAI(bool on) {
    enableAI_ = on;
    changed.emit();
}

void VeritaglassSettingsModel::testConnection() {
    if (testing_) return;  // one test per view at a time
    testing_ = true;
    setStatus(AIConnectionStatus::checking, false);
    // The test works on its own copy, whatever happens to the field meanwhile.
    const std::string token = trimmedKey();
    // Re-testing the stored, verified token while AI analysis is on keeps the gate open; any other
    // test starts from a closed gate, so a token that then fails cannot stay in use.
    if (!keyReady() || !AIProviderAccess::isVerified(token)) {
        AIProviderAccess::invalidate();
        enableAI_ = false;
    }
    changed.emit();

    // The outcome counts only for the form as it was when the test started: Remove Key, an edit,
    // Save or closing the form start a new generation, and an older test then writes nothing, so
    // a removed or replaced token never comes back into the keyring.
    ProviderClient::testConnection(
        token, [weak = weak_from_this(), token, generation = generation_](std::optional<ProviderClient::ProviderError> error) {
            // Only a weak pointer is captured, so a pending request does not keep a closed form's
            // model alive.
            auto self = weak.lock();
            // A test begun at generation 4 is ignored once an edit has made it 5. This check has
            // to stay ahead of the keyring and defaults writes below.
            if (!self || self->generation_ != generation) return;
            bool passed = !error;
            if (passed) {
                // A token that cannot be kept is no verified token: the test counts as failed.
                passed = KeychainStore::shared().set(token, AIProviderAccess::kKeyAccount);
                // The fingerprint follows only after the keyring has accepted the token, so a
                // failed store leaves no new fingerprint behind.
                if (passed) {
                    standardDefaults().set(AIProviderAccess::kFingerprintDefaultsKey,
                                           AIProviderAccess::fingerprint(token));
                }
            }
            // Also closes a gate that was left open for re-testing the stored token.
            if (!passed) AIProviderAccess::invalidate();
            self->testFinished(passed);
        });
}

// Clearing `testing_` lets a new test start at once, even while the old request is still under
// way. Only the "checking" line is reset; any other status stays for the caller to decide.
void VeritaglassSettingsModel::abandonTest() {
    ++generation_;
    if (!testing_) return;
    testing_ = false;
    if (status_ == AIConnectionStatus::checking) setStatus(AIConnectionStatus::none, false);
}

void VeritaglassSettingsModel::close() {
    abandonTest();
    changed.emit();
}

// Success does not switch AI analysis on; that stays the user's choice. `testing_` is cleared
// before the signal, so listeners already see the test button enabled.
void VeritaglassSettingsModel::testFinished(bool passed) {
    if (passed) {
        setStatus(AIConnectionStatus::verified, true);
    } else {
        enableAI_ = false;
        setStatus(AIConnectionStatus::failed, false);
    }
    testing_ = false;
    changed.emit();
}

void VeritaglassSettingsModel::removeKey() {
    // Must come first, or a late success could store the removed token again.
    abandonTest();
    apiKey_.clear();
    KeychainStore::shared().set("", AIProviderAccess::kKeyAccount);
    AIProviderAccess::invalidate();
    enableAI_ = false;
    setStatus(AIConnectionStatus::removed, false);
    changed.emit();
}

void VeritaglassSettingsModel::save() {
    abandonTest();
    const std::string token = trimmedKey();
    if (token.empty()) {
        KeychainStore::shared().set("", AIProviderAccess::kKeyAccount);
        AIProviderAccess::invalidate();
        return;
    }
    if (!AIProviderAccess::isVerified(token)) return;  // nothing to save for an untested token
    KeychainStore::shared().set(token, AIProviderAccess::kKeyAccount);
    settings_->aiProviderEnabled = enableAI_;
    // Turning AI analysis off also drops its two modules from automatic scanning, so enabling it
    // later does not restart them unasked. The other modules keep their setting.
    if (!enableAI_) {
        auto scans = settings_->autoScan.get();
        scans.erase(SecurityModule::aiPage);
        scans.erase(SecurityModule::aiSection);
        settings_->autoScan = scans;
    }
}

void VeritaglassSettingsModel::setModule(SecurityModule module, bool on) {
    // The refusal applies to switching off as well as on and leaves the stored set alone. The
    // signal lets the view put its switch back.
    if (isAIAnalysis(module) && !keyReady()) {
        setStatus(AIConnectionStatus::enableFirst, false);
        changed.emit();
        return;
    }
    // Edits a copy; the settings see the change only through the assignment at the end.
    auto scans = settings_->autoScan.get();
    if (on) {
        scans.insert(module);
    } else {
        scans.erase(module);
    }
    settings_->autoScan = scans;
}

}  // namespace morvela
