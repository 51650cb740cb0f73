#include "ui/window/browser_view.hpp"

#include <glibmm/main.h>

#include "platform/scheduler.hpp"
#include "ui/sheets/module_detail_view.hpp"
#include "ui/window/browser_commands.hpp"
#include "ui/window/kestrowane_app.hpp"
#include "protection/gtk/screen_privacy_shield.hpp"
#include "ui/window/style.hpp"
#include "workspace/gtk/halcyra_workspace_view.hpp"

namespace morvela {

BrowserView::BrowserView() : BrowserView(BrowserStore::Services()) {}

BrowserView::BrowserView(const BrowserStore::Services& services)
    // The style sheet and icons are in place before the first row is built.
    : store_((ui::installStyle(), BrowserStore::create(services))),
      tabStrip_(*this),
      navigationBar_(*this),
      bookmarksBar_(*this),
      securityBar_(*this),
      analysisProgress_(*this),
      findBar_(*this),
      aiBanner_(*this),
      webContent_(*this),
      statusBar_(*this),
      hostsAlarm_(*this) {
    set_title("Morvela");
    set_default_size(1200, 820);
    // The smallest window the bars are laid out for.
    set_size_request(940, 640);
    set_show_menubar(true);

    // Closing the last tab closes this store's own window, on the next turn so the store is not
    // released while it is still inside closeTab.
    store_->closeWindow = [this, alive = std::weak_ptr<bool>(alive_)] {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock()) close();
        });
    };

    column_.append(tabStrip_);
    column_.append(navigationBar_);
    column_.append(bookmarksBar_);
    column_.append(securityBar_);
    column_.append(analysisProgress_);
    column_.append(findBar_);
    column_.append(aiBanner_);
    column_.append(webContent_);
    column_.append(statusBar_);
    overlay_.set_child(column_);
    overlay_.add_overlay(hostsAlarm_);
    hostsAlarm_.set_visible(false);
    // The whole window content is hidden while screen protection requires it.
    shield_ = Gtk::make_managed<ScreenPrivacyShield>(language());
    shield_->setContent(overlay_);
    set_child(*shield_);

    installActions();

    storeChanges_ = store_->objectWillChange.connect([this] { scheduleRefresh(); });
    languageChanges_ = dropFirst(removeDuplicates(store_->settings->browserLanguage.source()))(
        [this](const std::string&) { languageDidChange(); });
    activeTabChanges_ = store_->activeTabID.onChange([this](const std::optional<std::string>&) {
        auto tab = store_->activeTab();
        store_->addressText = !tab || tab->isStartPage.get() ? std::string() : tab->url->absoluteString();
    });
    focusRequests_ = store_->focusAddressRequest.onChange([this](const std::string&) {
        // The address field takes the focus once the window has drawn the change.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) focusAddressField();
        });
    });
    refresh();
}

BrowserView::~BrowserView() {
    *alive_ = false;
    storeChanges_.reset();
    languageChanges_.reset();
    activeTabChanges_.reset();
    focusRequests_.reset();
    sheetWindow_.reset();
    detailWindow_.reset();
    // The rows are members and go before the window itself: the window must not keep pointing
    // at one of them.
    unset_default_widget();
    unset_focus();
    unset_child();
}

void BrowserView::setShowWorkspace(bool show) {
    showWorkspace_ = show;
    scheduleRefresh();
}

void BrowserView::openWindow() {
    if (auto app = get_application()) app->activate_action("new-window");
}

void BrowserView::focusAddressField() {
    if (hostsAlarmShown()) return;
    navigationBar_.focusAddress();
}

bool BrowserView::hostsAlarmDue() const { return store_->hostsBlockActive(); }

bool BrowserView::hostsAlarmShown() const { return hostsAlarm_.get_visible(); }

void BrowserView::languageDidChange() {
    // The store re-applies the language on the next turn of the main loop and gives every tab a
    // fresh analysis then, which would drop the results of scans started before it. So the
    // window's rescans come after it: posted now, they run right behind the store's own block.
    mainScheduler().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        store_->resetAnalysisLanguage();
        scheduleRefresh();
    });
    scheduleRefresh();
}

// Announcements come before the change; redraw once on the next idle turn.
void BrowserView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        refresh();
    });
}

void BrowserView::refresh() {
    refreshQueued_ = false;
    updateWindowMenu();
    updateActions();

    tabStrip_.update();
    navigationBar_.update();
    bookmarksBar_.set_visible(settings().showBookmarks.get());
    if (bookmarksBar_.get_visible()) bookmarksBar_.update();
    securityBar_.update();
    analysisProgress_.set_visible(store_->analysisInProgress.get());
    if (analysisProgress_.get_visible()) analysisProgress_.update();
    findBar_.set_visible(store_->showFindBar.get());
    if (findBar_.get_visible()) findBar_.update();
    aiBanner_.set_visible(!store_->pendingAIPrompt->empty());
    if (aiBanner_.get_visible()) aiBanner_.update();
    webContent_.update();
    statusBar_.update();

    // The alarm covers everything and takes the focus; the column beneath cannot be used.
    const bool alarm = hostsAlarmDue();
    if (alarm) hostsAlarm_.update();
    if (alarm != hostsAlarm_.get_visible()) {
        hostsAlarm_.set_visible(alarm);
        column_.set_sensitive(!alarm);
        if (alarm) {
            set_default_widget(hostsAlarm_.checkAgainButton());
            hostsAlarm_.checkAgainButton().grab_focus();
        } else {
            unset_default_widget();
        }
    }
    shield_->setLanguage(language());

    presentSheets();
}

void BrowserView::updateWindowMenu() {
    const std::string lang = language();
    const bool readiness = settings().enhancedReadinessEnabled.get();
    const std::string key = lang + (readiness ? "1" : "0");
    if (key == windowMenuKey_ && windowMenu_) return;
    windowMenuKey_ = key;
    windowMenu_ = BrowserCommands::windowMenu(lang, readiness);
}

std::unique_ptr<SheetView> BrowserView::sheetView(PresentedSheet sheet) {
    if (const SheetBuilder* build = sheetBuilder(sheet)) return (*build)(*this);
    return nullptr;
}

void BrowserView::presentSheets() {
    const std::string lang = language();
    auto weakAlive = std::weak_ptr<bool>(alive_);

    // The sheet of BrowserStore.sheet; another value replaces the shown sheet.
    const auto wanted = store_->sheet.get();
    if (sheetWindow_ && (wanted != shownSheet_ || sheetWindow_->dismissed())) {
        sheetWindow_.reset();
        shownSheet_.reset();
    }
    if (wanted && !sheetWindow_) {
        if (auto content = sheetView(*wanted)) {
            const PresentedSheet value = *wanted;
            sheetWindow_ = std::make_unique<SheetWindow>(
                *this, std::move(content), [this] { return language(); },
                [this, value, weakAlive] {
                    if (!weakAlive.lock()) return;
                    if (store_->sheet.get() == value) store_->sheet = std::nullopt;
                    scheduleRefresh();
                });
            shownSheet_ = value;
            sheetWindow_->update(*this, lang);
            sheetWindow_->present();
        }
    } else if (sheetWindow_) {
        sheetWindow_->update(*this, lang);
    }

    // The module detail of BrowserStore.detailModule.
    const auto module = store_->detailModule.get();
    if (detailWindow_ && (module != shownDetail_ || detailWindow_->dismissed())) {
        detailWindow_.reset();
        shownDetail_.reset();
    }
    if (module && !detailWindow_) {
        const SecurityModule value = *module;
        detailWindow_ = std::make_unique<SheetWindow>(
            *this, std::make_unique<ModuleDetailView>(value), [this] { return language(); },
            [this, weakAlive] {
                if (!weakAlive.lock()) return;
                if (store_->detailModule.get()) store_->detailModule = std::nullopt;
                scheduleRefresh();
            });
        shownDetail_ = value;
        detailWindow_->update(*this, lang);
        detailWindow_->present();
    } else if (detailWindow_) {
        detailWindow_->update(*this, lang);
    }

    // The AI workspace behind showWorkspace_: it wraps itself in the privacy shield and reaches
    // the page through the active tab's engine, asked afresh whenever it needs the page.
    if (showWorkspace_ && !presentedWorkspaceSheet(*this)) {
        presentHalcyraWorkspace(*this, store_, lang, [this, weakAlive] {
            if (!weakAlive.lock()) return;
            showWorkspace_ = false;
            scheduleRefresh();
        });
    } else if (!showWorkspace_ && presentedWorkspaceSheet(*this)) {
        closeWorkspaceSheet(*this);
    }
}

}  // namespace morvela
