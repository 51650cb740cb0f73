/*
 * Fills the bottom row from the active tab and the store's memory governor. The constructor sets
 * up the widgets, an empty menu model and the two menu actions; update() then writes the texts and
 * rebuilds the menu when its content would differ. A menu choice travels through the action group
 * to chooseBudget() or reclaimNow(), which only call the governor, so the row shows the effect at
 * the next update().
 */
#include "ui/window/status_bar.hpp"

#include "core/app_language.hpp"
#include "platform/format.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/widget_helpers.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

// Picks the largest unit that gives at least 1 and stops at GB: 1023 gives "1023 bytes", 2048
// gives "2 KB", 1572864 gives "1.5 MB", and 2 TB gives "2048.0 GB".
std::string formatMemory(uint64_t bytes) {
    constexpr double kKB = 1024.0, kMB = kKB * 1024.0, kGB = kMB * 1024.0;
    const double b = static_cast<double>(bytes);
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    if (b < kMB) return formatFixed(b / kKB, 0) + " KB";
    if (b < kGB) return formatFixed(b / kMB, 1) + " MB";
    return formatFixed(b / kGB, 1) + " GB";
}

// The "≥" marks the measured figure as a lower bound, since some WebKit memory may not be counted.
// The limit is already in megabytes and is printed as it is, while the measured value is in bytes
// and goes through formatMemory().
std::string memoryLine(uint64_t measured, int limitMB, int sleeping, const std::string& language) {
    return tr(language, "RAM ", "ОЗУ ") + "≥ " + formatMemory(measured) +
           tr(language, " · budget ", " · бюджет ") + std::to_string(limitMB) + " MB · " +
           tr(language, "sleeping ", "спят ") + std::to_string(sleeping);
}

// The Russian form puts the number after a colon, so the noun does not have to agree with it.
std::string trackerEventsTitle(std::size_t count, const std::string& language) {
    return isRussian(language) ? "Событий трекеров: " + std::to_string(count)
                               : std::to_string(count) + " tracker events";
}

StatusBar::StatusBar(BrowserView& view) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), view_(view) {
    add_css_class("morvela-bar");
    add_css_class("morvela-statusbar");
    set_size_request(-1, 20);
    status_.set_use_markup(false);
    // The status text takes the spare width and is cut with an ellipsis when space runs out. The
    // four-character width set below keeps it from shrinking to nothing.
    status_.set_ellipsize(Pango::EllipsizeMode::END);
    status_.set_single_line_mode(true);
    status_.set_xalign(0);
    status_.set_hexpand(true);
    status_.set_margin_start(8);
    status_.set_width_chars(4);
    trackers_.set_has_frame(false);
    trackers_.set_valign(Gtk::Align::CENTER);
    trackers_.signal_clicked().connect([this] { view_.store()->sheet = PresentedSheet::telemetry; });
    traffic_.add_css_class("dim-label");
    memory_.set_has_frame(false);
    memory_.set_valign(Gtk::Align::CENTER);
    // The button keeps this one model for its whole life. update() changes its content in place,
    // so the model must not be replaced without setting it on the button again.
    memoryMenu_ = Gio::Menu::create();
    memory_.set_menu_model(memoryMenu_);
    actions_ = Gio::SimpleActionGroup::create();
    // The parameter type must match the int target that update() gives each budget item. With
    // another type the item could not be activated, and the cast here throws on a mismatch.
    actions_->add_action_with_parameter("budget", Glib::VARIANT_TYPE_INT32,
                                        [this](const Glib::VariantBase& v) {
                                            chooseBudget(Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(v).get());
                                        });
    actions_->add_action("reclaim", [this] { reclaimNow(); });
    // This prefix and the action names together form "memory.budget" and "memory.reclaim", the
    // names used in the menu. Rename them in both places.
    insert_action_group("memory", actions_);
    product_.add_css_class("dim-label");
    product_.set_margin_end(8);
    append(status_);
    append(trackers_);
    append(traffic_);
    append(memory_);
    append(product_);
}

// Sets the limit only. The check mark moves when update() next sees the new limit.
void StatusBar::chooseBudget(int megabytes) { view_.store()->memory->setLimitMB(megabytes); }

// The pass runs as main-thread work of the governor; the entry returns at once.
void StatusBar::reclaimNow() { view_.store()->memory->reclaim(true); }

// Safe to run with no active tab: the status then reads "Ready", and the tracker button and
// traffic label are hidden.
void StatusBar::update() {
    auto store = view_.store();
    auto tab = store->activeTab();
    const std::string language = view_.language();

    ui::setText(status_, tab ? tab->statusText.get() : tr(language, "Ready", "Готово"));

    const bool hasEvents = tab && !tab->transmissions->empty();
    // The tab is tested first, so a true result also allows the unchecked use of the tab in the
    // block below.
    trackers_.set_visible(hasEvents);
    if (hasEvents) {
        const std::string title = trackerEventsTitle(tab->transmissions->size(), language);
        if (trackers_.get_label().raw() != title) trackers_.set_label(title);
        // The same button serves whichever tab is active, so both classes are set each time;
        // otherwise the red of one tab would stay on after switching to another.
        if (tab->cookieConsentDenied.get()) {
            trackers_.add_css_class("morvela-red");
            trackers_.remove_css_class("dim-label");
        } else {
            trackers_.remove_css_class("morvela-red");
            trackers_.add_css_class("dim-label");
        }
    }

    traffic_.set_visible(static_cast<bool>(tab));
    if (tab) {
        ui::setText(traffic_, "↓ " + BrowserStore::formatBytes(tab->downloadedBytes.get()) + "  ↑ " +
                              BrowserStore::formatBytes(tab->uploadedBytes.get()));
    }

    auto& governor = *store->memory;
    // Read once, so the memory line, the menu key and the check mark all show the same limit.
    const int limit = governor.limitMB();
    const std::string line =
        memoryLine(governor.measuredBytes.get(), limit, governor.sleepingCount.get(), language);
    if (memory_.get_label().raw() != line) memory_.set_label(line);
    ui::setTooltip(memory_, tr(
        language,
        "Soft memory budget. Measured app and accessible child processes; some WebKit memory may be "
        "unaccounted. Inactive pages reload on selection and lose page-local navigation state. "
        "Active pages, forms, media and downloads stay awake.",
        "Мягкий бюджет памяти. Измеряются приложение и доступные дочерние процессы; часть памяти "
        "WebKit может не учитываться. Фоновые страницы загружаются заново при выборе и теряют "
        "внутреннее состояние навигации. Активные страницы, формы, медиа и загрузки сохраняются."));

    // The menu's content depends on just these two values. Going from 1024 to 2048 changes the key
    // and triggers a rebuild, while a change in measured memory does not, so an open menu is left
    // alone. menuKey_ starts empty, which makes the first update fill the menu.
    const std::string key = language + std::to_string(limit);
    if (key != menuKey_) {
        menuKey_ = key;
        // The model is reused, so without this each rebuild would add two more sections below the
        // old ones.
        memoryMenu_->remove_all();
        auto budgets = Gio::Menu::create();
        // The mark goes to the entry equal to the limit; a limit outside the five choices leaves
        // them all unmarked.
        for (int b : kMemoryBudgets) {
            auto item = Gio::MenuItem::create(
                ui::escapeMnemonic(std::to_string(b) + " MB" + (b == limit ? " ✓" : "")), "");
            // The number travels as the action's target, which lets one action serve all the
            // budget entries.
            item->set_action_and_target("memory.budget", Glib::Variant<int>::create(b));
            budgets->append_item(item);
        }
        memoryMenu_->append_section(budgets);
        auto reclaim = Gio::Menu::create();
        reclaim->append(ui::escapeMnemonic(tr(language, "Reclaim inactive tabs now",
                                              "Выгрузить фоновые вкладки сейчас")),
                        "memory.reclaim");
        // A separate section sets the reclaim entry apart from the budget choices.
        memoryMenu_->append_section(reclaim);
    }

    ui::setText(product_, ui::text(language, "Morvela · WebKit"));
}

}  // namespace morvela
