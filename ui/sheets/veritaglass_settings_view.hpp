// The analysis-engine settings: the automatic-scan switch of every module, the user's AI access
// token in a masked field with its connection test, and the AI-analysis switch. Shown as the
// window's sheet and, built the same way, inside a section of the settings window.
//
// The view redraws itself when the settings it shows change, so a host only builds it, appends it
// and sets `dismiss` (what Cancel and Save close). The form's state lives in the model and is
// read again from the keyring each time the view is mapped.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <array>
#include <memory>
#include <string>

#include "analysis/veritaglass_settings_model.hpp"
#include "ui/sheets/sheet_window.hpp"

namespace morvela {

class BrowserStore;

class VeritaglassSettingsView : public SheetView {
public:
    explicit VeritaglassSettingsView(const std::shared_ptr<BrowserStore>& store);
    ~VeritaglassSettingsView() override;

    void update(BrowserView& view) override;
    std::string title(const std::string& language) const override;
    int width() const override { return 680; }
    int height() const override { return 580; }
    Gtk::Widget* defaultWidget() override { return &save_; }

    // Redraws from the model and the settings now (the view also does this on its own).
    void refresh();

    // The action of the test button.
    void testConnection();

    // For tests and hosts.
    VeritaglassSettingsModel& model() { return *model_; }
    Gtk::PasswordEntry& keyEntry() { return keyEntry_; }
    Gtk::Button& testButton() { return test_; }
    Gtk::CheckButton& aiSwitch() { return aiSwitch_; }
    Gtk::CheckButton& moduleSwitch(SecurityModule m) { return *modules_[static_cast<int>(m)]; }
    Gtk::Button& removeButton() { return remove_; }
    Gtk::Button& cancelButton() { return cancel_; }
    Gtk::Button& saveButton() { return save_; }
    std::string testButtonText() const { return testLabel_.get_text(); }
    bool testSpinnerShown() const { return testSpinner_.get_visible(); }
    // The status line as shown ("" while hidden) and whether it has the success look.
    std::string statusText() const;
    bool statusLooksSuccessful() const;
    std::string titleText() const { return title_.get_text(); }
    std::string keyNoteText() const { return keyNote_.get_text(); }
    std::string aiNoteText() const { return aiNote_.get_text(); }

private:
    void render();
    void close();

    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<VeritaglassSettingsModel> model_;
    bool rendering_ = false;
    SubscriptionBag subscriptions_;

    Gtk::Label title_;
    Gtk::Label autoHeading_;
    Gtk::Grid moduleGrid_;
    std::array<std::unique_ptr<Gtk::CheckButton>, 8> modules_;
    Gtk::Separator divider_;
    Gtk::Label providerHeading_;
    Gtk::PasswordEntry keyEntry_;
    Gtk::Label keyNote_;
    Gtk::Box testRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Button test_;
    Gtk::Box testContent_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Spinner testSpinner_;
    Gtk::Label testLabel_;
    Gtk::Box statusLine_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Image statusImage_;
    Gtk::Label statusLabel_;
    Gtk::CheckButton aiSwitch_;
    Gtk::Label aiNote_;
    Gtk::Box buttonRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Button remove_;
    Gtk::Box buttonSpacer_;
    Gtk::Button cancel_;
    Gtk::Button save_;
};

}  // namespace morvela
