// The window's commands as win.* actions: the menu bar, the window menu and the accelerators all
// reach the window through them, so each acts on its own window's store.
#include <glibmm/variant.h>

#include "core/app_language.hpp"
#include "platform/system.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/engine_bridge.hpp"

namespace morvela {

void BrowserView::installActions() {
    auto simple = [this](const std::string& name, std::function<void()> fn) {
        actions_[name] = add_action(name, [fn = std::move(fn)] { fn(); });
    };
    auto store = [this] { return store_; };
    auto withEngine = [this](auto fn) {
        return [this, fn] {
            auto tab = store_->activeTab();
            if (!tab) return;
            if (auto engine = tab->engine()) fn(*tab, engine);
        };
    };

    simple("new-tab", [store] { store()->addTab(); });
    simple("close-tab", [store] {
        if (auto tab = store()->activeTab()) store()->closeTab(tab);
    });
    // The pasteboard group acts where the keyboard focus is, or on the page when nothing in the
    // window has it.
    auto editing = [this](EditingCommand command) {
        return [this, command] {
            if (Gtk::Widget* focus = get_focus()) {
                ui::runEditCommand(focus->gobj(), command);
            } else if (auto tab = store_->activeTab(); tab && tab->residentEngine) {
                ui::runEditCommand(ui::webViewOf(tab->residentEngine), command);
            }
        };
    };
    simple("cut", editing(EditingCommand::cut));
    simple("copy", editing(EditingCommand::copy));
    simple("paste", editing(EditingCommand::paste));
    simple("select-all", editing(EditingCommand::selectAll));
    simple("find", [store] { store()->showFindBar = true; });
    simple("open-location", [store] { store()->focusAddressRequest = newUUID(); });
    simple("back", withEngine([](BrowserTab&, const std::shared_ptr<BrowserEngine>& e) { e->goBack(); }));
    simple("forward", withEngine([](BrowserTab&, const std::shared_ptr<BrowserEngine>& e) { e->goForward(); }));
    simple("reload", withEngine([](BrowserTab&, const std::shared_ptr<BrowserEngine>& e) {
        ui::reloadOrStop(*e);
    }));
    simple("home", [store] {
        auto s = store();
        if (auto tab = s->activeTab()) tab->showStartPage();
        s->addressText = std::string();
        s->pendingAIPrompt = std::string();
    });
    simple("toggle-bookmark", [store] { store()->toggleBookmark(); });
    simple("history", [store] { store()->sheet = PresentedSheet::history; });
    simple("downloads", [store] { store()->sheet = PresentedSheet::downloads; });
    simple("clear-data", [store] { store()->sheet = PresentedSheet::clearData; });
    simple("browser-settings", [store] { store()->sheet = PresentedSheet::browserSettings; });
    simple("veritaglass-settings", [store] { store()->sheet = PresentedSheet::veritaglassSettings; });
    simple("readiness-settings", [store] { store()->sheet = PresentedSheet::readinessSettings; });
    simple("about", [store] { store()->sheet = PresentedSheet::about; });
    simple("workspace", [this] { setShowWorkspace(true); });
    simple("toggle-readiness", [store] {
        auto& settings = *store()->settings;
        const bool enabled = settings.enhancedReadinessEnabled.get();
        settings.enhancedReadinessConfigured = true;
        settings.enhancedReadinessEnabled = !enabled;
    });
    simple("zoom-in", withEngine([](BrowserTab& tab, const std::shared_ptr<BrowserEngine>& e) {
        e->setZoom(tab.zoom.get() + 0.1);
    }));
    simple("zoom-out", withEngine([](BrowserTab& tab, const std::shared_ptr<BrowserEngine>& e) {
        e->setZoom(tab.zoom.get() - 0.1);
    }));
    simple("zoom-reset", withEngine([](BrowserTab&, const std::shared_ptr<BrowserEngine>& e) {
        e->setZoom(1.0);
    }));
    simple("print", withEngine([this](BrowserTab&, const std::shared_ptr<BrowserEngine>& e) {
        ui::printPage(ui::webViewOf(e), GTK_WINDOW(gobj()));
    }));
    simple("devtools", withEngine([](BrowserTab&, const std::shared_ptr<BrowserEngine>& e) {
        ui::showDeveloperTools(ui::webViewOf(e));
    }));

    actions_["scan"] = add_action_with_parameter(
        "scan", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& v) {
            const auto raw = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(v).get();
            if (auto m = securityModuleFromRaw(raw.raw())) store_->runScan(*m);
        });

    // The bookmarks-bar switch shows a check mark while on; it writes the setting, which every
    // window follows.
    actions_["show-bookmarks"] = add_action_bool(
        "show-bookmarks",
        [this] {
            auto& setting = store_->settings->showBookmarks;
            setting = !setting.get();
            actions_["show-bookmarks"]->change_state(setting.get());
            store_->objectWillChange.emit();
        },
        store_->settings->showBookmarks.get());
}

void BrowserView::updateActions() {
    // Readiness items are greyed out while this window shows the hosts alarm.
    const bool alarm = hostsAlarmDue();
    actions_["toggle-readiness"]->set_enabled(!alarm);
    actions_["readiness-settings"]->set_enabled(!alarm);
    // So is every command that would reach the web or act on the page the alarm hides: the menu
    // bar and the accelerators stay as out of reach as the window beneath the alarm. Closing
    // tabs, the settings, the downloads list and the pasteboard keep working.
    static const char* const kBlocked[] = {
        "new-tab", "open-location", "back", "forward", "reload", "home", "toggle-bookmark", "history",
        "workspace", "scan", "find", "zoom-in", "zoom-out", "zoom-reset", "print", "devtools"};
    for (const char* name : kBlocked) {
        if (actions_[name]->get_enabled() == alarm) actions_[name]->set_enabled(!alarm);
    }
    auto& bookmarks = actions_["show-bookmarks"];
    const bool shown = settings().showBookmarks.get();
    bool state = false;
    bookmarks->get_state(state);
    if (state != shown) bookmarks->change_state(shown);
}

}  // namespace morvela
