// The browser's settings window: a sidebar of seven sections and a pane with the chosen one. Its
// controls write the shared settings the moment they change, so there is no Save or Cancel:
// "Done" only closes it. It leads on to the clear-data sheet and the AI workspace, and shows the
// analysis-engine settings and the About view inside its sections.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/stringlist.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/sheets/settings_controls.hpp"
#include "ui/sheets/sheet_window.hpp"

namespace morvela {

class BrowserStore;
class ScreenProtectionButton;

class BrowserSettingsView : public SheetView {
public:
    static constexpr int sectionCount = 7;
    static constexpr int veritaglassSection = 4;
    static constexpr int workspaceSection = 5;
    static constexpr int aboutSection = 6;

    explicit BrowserSettingsView(BrowserView& view);
    ~BrowserSettingsView() override;

    void update(BrowserView& view) override;
    std::string title(const std::string& language) const override;
    int width() const override { return 960; }
    int height() const override { return 760; }
    Gtk::Widget* defaultWidget() override { return &done_; }

    // The seven section titles in the interface language.
    static std::vector<std::string> names(const std::string& language);

    int section() const { return section_; }
    // Shows the section at `index` (0 to 6), as its sidebar entry does.
    void selectSection(int index);
    // The AI workspace is presented over this window.
    bool workspace() const { return workspace_; }

    // The controls and what they show, for tests.
    Gtk::Button& sidebarEntry(int index) { return *entries_[index]; }
    bool entryHighlighted(int index) const;
    std::string productName() const { return product_.get_text(); }
    // The heading above the section, empty while it is left out.
    std::string headingText() const;
    std::vector<std::string> formLabels() const;
    std::vector<std::string> pickerOptions(const Gtk::DropDown& picker) const;
    Gtk::DropDown& languagePicker() { return language_; }
    Gtk::Entry& homePageField() { return homePage_; }
    Gtk::DropDown& searchEnginePicker() { return searchEngine_; }
    ui::BoundSwitch& bookmarksSwitch() { return bookmarks_; }
    ui::BoundSwitch& popupsSwitch() { return popups_; }
    Gtk::Button& clearDataButton() { return clearData_; }
    ScreenProtectionButton& screenProtectionButton() { return *screenProtection_; }
    std::string downloadsText() const { return downloadsNote_.get_text(); }
    Gtk::Button& showDownloadsButton() { return showDownloads_; }
    Gtk::Button& workspaceButton() { return openWorkspace_; }
    Gtk::Button& doneButton() { return done_; }
    // The section's content as it is shown now (an embedded view for sections 4 and 6).
    Gtk::Widget* sectionContent() const { return shownContent_; }
    SheetView* embeddedView() const { return embedded_.get(); }

private:
    void redraw();
    void showSectionContent();
    void clearBrowsingData();
    void showDownloadsFolder();
    void presentWorkspace();

    BrowserView& view_;
    std::weak_ptr<BrowserStore> store_;
    int section_ = 0;
    bool workspace_ = false;
    bool syncing_ = false;  // the controls are being set to the stored values
    std::string shownLanguage_;

    Gtk::Box split_{Gtk::Orientation::HORIZONTAL, 0};
    Gtk::Box sidebar_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box sidebarItems_{Gtk::Orientation::VERTICAL, 8};
    Gtk::Label product_;
    std::array<Gtk::Button*, sectionCount> entries_{};
    Gtk::Box detail_{Gtk::Orientation::VERTICAL};
    Gtk::Label heading_;
    Gtk::Box holder_{Gtk::Orientation::VERTICAL};
    Gtk::Widget* shownContent_ = nullptr;
    Gtk::Box detailSpacer_;
    Gtk::Box doneRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Box doneSpacer_;
    Gtk::Button done_;

    // Section 0.
    Gtk::Grid form_;
    Gtk::Label languageLabel_, homePageLabel_, searchEngineLabel_;
    Glib::RefPtr<Gtk::StringList> languageOptions_, searchEngineOptions_;
    Gtk::DropDown language_, searchEngine_;
    Gtk::Entry homePage_;
    // Section 1.
    Gtk::Box appearance_{Gtk::Orientation::VERTICAL, 10};
    ui::BoundSwitch bookmarks_;
    // Section 2.
    Gtk::Box privacy_{Gtk::Orientation::VERTICAL, 10};
    ui::BoundSwitch popups_;
    Gtk::Button clearData_;
    std::unique_ptr<ScreenProtectionButton> screenProtection_;
    // Section 3.
    Gtk::Box downloads_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Label downloadsNote_;
    Gtk::Button showDownloads_;
    // Section 5.
    Gtk::Box workspaceBox_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Button openWorkspace_;
    // Sections 4 and 6: the other sheets' views, built afresh each time their section is shown.
    std::unique_ptr<SheetView> embedded_;
};

}  // namespace morvela
