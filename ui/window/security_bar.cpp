/*
 * Builds the security row once in the constructors, then refills it from the browser store each
 * time update() runs. The labels stay empty until the first update(), which reads the language and
 * the store, passes one result to each module chip and sets the screen and IP chips itself. Clicks
 * go the other way: a module chip asks the store for a new scan, and the other buttons set the
 * store's sheet value. No click handler changes a widget here, so the row shows a new state only
 * at the next update().
 */
#include "ui/window/security_bar.hpp"

#include "core/app_language.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/widget_helpers.hpp"
#include "ui/window/style.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

// Presence is tested, not value, so a surveillance result with a count of 0 gives "0".
// Surveillance without a count falls through to the percent like the other modules, and an empty
// string tells the chip to hide its number.
std::string chipNumber(SecurityModule module, const ModuleResult& result) {
    if (module == SecurityModule::surveillance && result.trackerRequestCount) {
        return std::to_string(*result.trackerRequestCount);
    }
    if (result.percent) return ui::percentText(*result.percent);
    return {};
}

// The two status words arrive in the same field as real addresses and are matched exactly,
// including the single "…" character. Any other value, an empty one included, comes back
// unchanged.
std::string ipChipText(const std::string& ipAddress, const std::string& language) {
    if (ipAddress == "Detecting…") return tr(language, "Detecting IP…", "Определение IP…");
    if (ipAddress == "Unavailable") return tr(language, "Unavailable", "Недоступно");
    return ipAddress;
}

// ----- chip -------------------------------------------------------------------------------

SecurityChip::SecurityChip(SecurityModule module, std::function<void()> action)
    : module_(module), action_(std::move(action)) {
    add_css_class("morvela-chip");
    set_valign(Gtk::Align::CENTER);
    set_focus_on_click(false);
    dot_.add_css_class("morvela-dot");
    dot_.set_valign(Gtk::Align::CENTER);
    // The dot is an empty box with no size of its own, so without this request it would have no
    // area to colour.
    dot_.set_size_request(8, 8);
    name_.set_use_markup(false);
    number_.set_use_markup(false);
    number_.add_css_class("dim-label");
    box_.append(dot_);
    box_.append(name_);
    box_.append(number_);
    set_child(box_);
    // The action is called without a check, so it must not be empty: calling an empty
    // std::function throws.
    signal_clicked().connect([this] { action_(); });
}

// Compares each part with what is shown and writes only the differences, so frequent calls with an
// unchanged result cause no new layout.
void SecurityChip::update(const ModuleResult& result, const std::string& language) {
    // status_ starts as pending, so a first pending result would look unchanged and the dot would
    // get no colour class. first_ forces that first pass.
    if (first_ || status_ != result.status) {
        dot_.remove_css_class(ui::statusClass(status_));
        status_ = result.status;
        dot_.add_css_class(ui::statusClass(status_));
        first_ = false;
    }
    const std::string name = shortLabel(module_, language);
    if (name_.get_text().raw() != name) name_.set_text(name);
    const std::string number = chipNumber(module_, result);
    // Hiding the empty label also drops the box spacing beside it, and numberText() then reports
    // an empty string.
    number_.set_visible(!number.empty());
    if (number_.get_text().raw() != number) number_.set_text(number);
    const std::string tip =
        result.summary.empty() ? std::string(rawValue(module_)) : result.summary;
    ui::setTooltip(*this, tip);
}

// ----- bar --------------------------------------------------------------------------------

SecurityBar::SecurityBar(BrowserView& view)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 7), view_(view) {
    add_css_class("morvela-bar");
    add_css_class("morvela-divider-bottom");
    set_size_request(-1, 35);

    settingsImage_.set_from_icon_name(ui::icon::shield);
    settingsBox_.append(settingsImage_);
    settingsBox_.append(settingsLabel_);
    settings_.set_child(settingsBox_);
    settings_.set_has_frame(false);
    settings_.add_css_class("morvela-veritaglass");
    settings_.set_valign(Gtk::Align::CENTER);
    settings_.set_margin_start(10);
    settings_.set_focus_on_click(false);
    settings_.signal_clicked().connect([this] { view_.store()->sheet = PresentedSheet::veritaglassSettings; });
    append(settings_);

    // EXTERNAL shows no horizontal scrollbar but still lets the chips scroll, so a long row does
    // not force a minimum width on the window. NEVER makes the height follow the chips.
    scroller_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
    scroller_.set_hexpand(true);
    scroller_.set_has_frame(false);
    scroller_.set_child(chipRow_);
    chipRow_.set_valign(Gtk::Align::CENTER);
    // The enum value is the array index, here and in update(), so the module values must stay
    // within the eight slots of chips_. The array owns the chips, and the row only displays them.
    for (auto m : kAllSecurityModules) {
        auto chip = std::make_unique<SecurityChip>(m, [this, m] { view_.store()->runScan(m); });
        chipRow_.append(*chip);
        chips_[static_cast<int>(m)] = std::move(chip);
    }
    append(scroller_);

    screenBox_.append(screenImage_);
    screenBox_.append(screenLabel_);
    screen_.set_child(screenBox_);
    ipBox_.append(ipImage_);
    ipBox_.append(ipLabel_);
    ip_.set_child(ipBox_);
    // Both chips follow the expanding scroller, which takes the spare width and so pushes them to
    // the end of the row.
    for (auto* b : {&screen_, &ip_}) {
        b->set_has_frame(false);
        b->add_css_class("morvela-caption");
        b->set_valign(Gtk::Align::CENTER);
        b->set_focus_on_click(false);
        append(*b);
    }
    screenLabel_.set_use_markup(false);
    ipLabel_.set_use_markup(false);
    ip_.set_margin_end(10);
    screen_.signal_clicked().connect([this] { view_.store()->sheet = PresentedSheet::remoteDesktop; });
    ip_.signal_clicked().connect([this] { view_.store()->sheet = PresentedSheet::networkInfo; });
}

void SecurityBar::update() {
    auto store = view_.store();
    const std::string language = view_.language();

    settingsLabel_.set_text(ui::text(language, "VERITAGLASS"));
    ui::setTooltip(settings_, ui::text(language, "Veritaglass settings"));

    // Every slot read here is dereferenced unchecked; the constructor fills them by looping over
    // the same module list.
    for (auto m : kAllSecurityModules) {
        chips_[static_cast<int>(m)]->update(store->displayedResult(m), language);
    }

    const auto& status = store->remoteDesktop->status.get();
    const char* screenIcon = status.isDetected ? ui::icon::recording : ui::icon::screenClean;
    // The cached name starts empty, so the first update sets an image, and later ones only when
    // the state flips.
    if (screenIcon_ != screenIcon) {
        screenIcon_ = screenIcon;
        screenImage_.set_from_icon_name(screenIcon);
    }
    screenLabel_.set_text(status.isDetected ? status.tool : tr(language, "Screen Clean", "Экран чист"));
    // The two classes get opposite conditions, so the chip is either red or dim and keeps no class
    // from its former state.
    ui::setClass(screen_, "morvela-red", status.isDetected);
    ui::setClass(screen_, "dim-label", !status.isDetected);
    ui::setTooltip(screen_, ui::text(language, "Screen sharing detector"));

    const auto& info = store->networkIdentity->info.get();
    const char* ipIcon = info.isVPN ? ui::icon::networkVPN : ui::icon::network;
    if (ipIcon_ != ipIcon) {
        ipIcon_ = ipIcon;
        ipImage_.set_from_icon_name(ipIcon);
    }
    // The namespace must be spelled out: the class has its own ipChipText() without arguments,
    // which hides the free function inside this method.
    ipLabel_.set_text(morvela::ipChipText(info.ipAddress, language));
    ui::setClass(ip_, "morvela-orange", info.isVPN);
    ui::setClass(ip_, "dim-label", !info.isVPN);
    ui::setTooltip(ip_, ui::text(language, "Public IP and VPN status"));
}

}  // namespace morvela
