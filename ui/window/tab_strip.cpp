/*
 * Draws the row of tabs and keeps it in step with the window's tab store. TabStrip::update()
 * compares the store with what was last shown and rebuilds the buttons or the overflow menu only
 * when their content differs, then refreshes each button. Clicks and menu actions go back to the
 * store, and the display follows at the next update(). Geometry is worked out separately in
 * size_allocate_vfunc(), which also turns a pending scroll request into an idle callback, since
 * scrolling needs finished button positions.
 */
#include "ui/window/tab_strip.hpp"

#include <gtkmm/adjustment.h>
#include <glibmm/main.h>
#include <gtkmm/gestureclick.h>

#include <algorithm>

#include "core/app_language.hpp"
#include "ui/window/widget_helpers.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/start_page.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

namespace {
constexpr int kStripHeight = 40;
constexpr int kPadding = 8;
constexpr int kSpacing = 4;
constexpr int kLogo = 30;
constexpr int kChevronWidth = 22;
constexpr int kChevronHeight = 30;
// With the kSpacing gap that follows it, a tab takes 150 + 4 = 154 pixels, the figure used in
// tabStripLayout() and measure_vfunc(). Change them together, along with the spacing of row_ in
// the header.
constexpr int kTabWidth = 150;
constexpr int kTabHeight = 34;
}  // namespace

// For a strip 1000 wide the tabs may use 844. Five tabs want 5 * 154 + 36 = 806 and fit, so the
// row is 806 wide; six want 960, so the strip overflows and the row is held at 844.
TabStripLayout tabStripLayout(int stripWidth, int tabCount) {
    const int tabsWidth = std::max(stripWidth - 156, 120);
    const int wanted = tabCount * 154 + 36;
    return {wanted > tabsWidth, std::min(wanted, tabsWidth)};
}

// ----- TabButton --------------------------------------------------------------------------

TabButton::TabButton(std::shared_ptr<BrowserTab> tab, std::function<void()> select,
                     std::function<void()> close)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6),
      tab_(std::move(tab)),
      select_(std::move(select)),
      close_fn_(std::move(close)) {
    add_css_class("morvela-tab");
    set_size_request(kTabWidth, kTabHeight);
    set_valign(Gtk::Align::END);
    set_margin_start(0);
    // The padding is inside the rounded background, so it is the children's margin.
    icon_.set_margin_start(9);
    // The child names are what update() uses to switch between the spinner and the still image.
    icon_.add(spinner_, "spinner");
    icon_.add(image_, "image");
    icon_.set_valign(Gtk::Align::CENTER);
    spinner_.set_size_request(12, 12);
    title_.set_ellipsize(Pango::EllipsizeMode::END);
    title_.set_xalign(0);
    title_.set_single_line_mode(true);
    // The title is plain text, so characters such as < and & must not be parsed as Pango markup.
    title_.set_use_markup(false);
    title_.set_hexpand(true);
    // Together with the ellipsis this keeps the label's minimum width small, so a long title is
    // cut instead of pushing the tab's minimum above kTabWidth.
    title_.set_width_chars(1);
    close_.set_icon_name(ui::icon::close);
    close_.set_has_frame(false);
    close_.set_size_request(20, 24);
    close_.set_valign(Gtk::Align::CENTER);
    close_.set_margin_end(9);
    // Closing a tab with the mouse leaves the keyboard focus where it was.
    close_.set_focus_on_click(false);
    close_.signal_clicked().connect([this] { close_fn_(); });
    append(icon_);
    append(title_);
    append(close_);

    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    // A press on the close button belongs to it alone: closing a background tab must neither
    // make it active first (which would move the selection to its neighbour) nor wake it.
    click->signal_pressed().connect([this](int, double x, double y) {
        // pick() returns the deepest widget under the pointer, which is usually the icon inside
        // the close button, so descendants have to be checked as well as the button itself.
        Gtk::Widget* target = pick(x, y);
        if (target && (target == &close_ || target->is_ancestor(close_))) return;
        select_();
    });
    add_controller(click);

    actions_ = Gio::SimpleActionGroup::create();
    actions_->add_action("keep-awake", [this] { toggleKeepAwake(); });
    actions_->add_action("close", [this] { close_fn_(); });
    // The "tab" prefix and the two action names must match the "tab.keep-awake" and "tab.close"
    // entries built in update(). Each button has its own group, and its popover finds it through
    // the parent chain, so a menu acts on its own tab.
    insert_action_group("tab", actions_);
    menu_ = Gio::Menu::create();
    popover_.set_menu_model(menu_);
    popover_.set_has_arrow(false);
    popover_.set_parent(*this);
    auto secondary = Gtk::GestureClick::create();
    secondary->set_button(GDK_BUTTON_SECONDARY);
    secondary->signal_pressed().connect([this](int, double x, double y) {
        // A one-pixel rectangle at the pointer makes the menu open where the click was instead of
        // at the middle of the tab.
        Gdk::Rectangle at(static_cast<int>(x), static_cast<int>(y), 1, 1);
        popover_.set_pointing_to(at);
        popover_.popup();
    });
    add_controller(secondary);
}

// The popover was attached with set_parent(), so the box does not manage it as a normal child; it
// has to be detached before the parent widget is destroyed.
TabButton::~TabButton() { popover_.unparent(); }

// Only the tab's state changes here; the wording of the menu entry follows when update() next sees
// a different key.
void TabButton::toggleKeepAwake() { tab_->keepAwake = !tab_->keepAwake.get(); }

// The first match wins: loading hides the asleep icon, and both hide the home icon. "spinner" is
// not an icon name but a marker that update() tests for.
std::string TabButton::statusIcon() const {
    if (tab_->isLoading.get()) return "spinner";
    if (tab_->isSuspended.get()) return ui::icon::asleep;
    if (tab_->isStartPage.get()) return ui::icon::home;
    return ui::icon::globe;
}

void TabButton::update(bool selected, const std::string& language) {
    if (selected) {
        add_css_class("selected");
    } else {
        remove_css_class("selected");
    }
    const std::string icon = statusIcon();
    if (icon == "spinner") {
        icon_.set_visible_child("spinner");
        spinner_.start();
    } else {
        // Stopped explicitly, so the animation does not go on behind the image.
        spinner_.stop();
        image_.set_from_icon_name(icon);
        icon_.set_visible_child("image");
    }
    // Setting the text only when it differs avoids needless layout work, as update() runs for
    // changes that have nothing to do with the title.
    if (title_.get_text().raw() != tab_->title.get()) title_.set_text(tab_->title.get());
    ui::setAccessibleLabel(close_, tr(language, "Close tab", "Закрыть вкладку"));

    // The key holds what the menu's wording depends on, for example "ru1" for Russian with
    // keep-awake on. menuKey_ starts empty and the key ends in a digit, so the first update()
    // fills the menu.
    const std::string key = language + (tab_->keepAwake.get() ? "1" : "0");
    if (key != menuKey_) {
        menuKey_ = key;
        menu_->remove_all();
        menu_->append(ui::escapeMnemonic(tab_->keepAwake.get()
                                             ? tr(language, "Allow sleeping", "Разрешить усыпление")
                                             : tr(language, "Keep awake", "Не усыплять")),
                      "tab.keep-awake");
        menu_->append(ui::escapeMnemonic(tr(language, "Close", "Закрыть")), "tab.close");
    }
}

// ----- TabStrip ---------------------------------------------------------------------------

TabStrip::TabStrip(BrowserView& view) : Glib::ObjectBase("MorvelaTabStrip"), view_(view) {
    add_css_class("morvela-tabstrip");
    set_overflow(Gtk::Overflow::HIDDEN);
    set_hexpand(true);

    logo_.set_paintable(NativeBrand::tabLogo());
    // Lets the picture go below the natural size of its image, so that it fits the kLogo square.
    logo_.set_can_shrink(true);
    logo_.set_content_fit(Gtk::ContentFit::CONTAIN);
    logo_.set_size_request(kLogo, kLogo);

    for (auto* b : {&prev_, &next_}) {
        b->set_has_frame(false);
        b->set_size_request(kChevronWidth, kChevronHeight);
        b->set_focus_on_click(false);
    }
    prev_.set_icon_name(ui::icon::chevronLeft);
    next_.set_icon_name(ui::icon::chevronRight);
    prev_.signal_clicked().connect([this] { view_.store()->selectRelative(-1); });
    next_.signal_clicked().connect([this] { view_.store()->selectRelative(1); });

    // EXTERNAL shows no scrollbar yet lets the row be wider than the view, with scrollToActive()
    // moving the adjustment. NEVER in this direction would force the scroller to be as wide as its
    // tabs.
    scroller_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
    scroller_.set_has_frame(false);
    scroller_.set_child(row_);
    row_.set_valign(Gtk::Align::FILL);
    newTab_.set_icon_name(ui::icon::plus);
    newTab_.set_has_frame(false);
    newTab_.set_size_request(28, 32);
    newTab_.set_valign(Gtk::Align::CENTER);
    newTab_.signal_clicked().connect([this] { view_.store()->addTab(); });
    row_.append(newTab_);

    menuButton_.set_icon_name(ui::icon::chevronDown);
    menuButton_.set_has_frame(false);
    menuButton_.set_size_request(kChevronWidth, kChevronHeight);
    tabMenu_ = Gio::Menu::create();
    menuButton_.set_menu_model(tabMenu_);
    menuActions_ = Gio::SimpleActionGroup::create();
    // The tab id travels as the action's string parameter and is looked up when the entry is
    // chosen, so an id that has left the store does nothing.
    menuActions_->add_action_with_parameter(
        "select", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& v) {
            const auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(v).get();
            for (const auto& t : view_.store()->tabs.get()) {
                if (t->id == id.raw()) {
                    view_.store()->select(t);
                    return;
                }
            }
        });
    menuActions_->add_action("new-tab", [this] { view_.store()->addTab(); });
    insert_action_group("strip", menuActions_);

    // A plain Gtk::Widget does not manage children, so they are attached by hand, and the
    // destructor must unparent this same list. newTab_ is absent because it lives in row_ and
    // scrolls with the tabs.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&logo_, &prev_, &scroller_, &next_, &menuButton_}) {
        w->set_parent(*this);
    }
}

TabStrip::~TabStrip() {
    // The idle callback captures this, so it must not remain queued once the strip is gone.
    scrollQueued_.disconnect();
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&logo_, &prev_, &scroller_, &next_, &menuButton_}) {
        w->unparent();
    }
}

Gtk::SizeRequestMode TabStrip::get_request_mode_vfunc() const {
    // Height does not depend on width here, which is why measure_vfunc() can ignore the size it is
    // given.
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TabStrip::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
    // -1 tells GTK that the strip has no baseline.
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::VERTICAL) {
        minimum = natural = kStripHeight;
        return;
    }
    // The strip never asks for the width of its tabs: the row scrolls instead.
    const int chrome = 2 * kPadding + kLogo + 2 * kSpacing + 3 * (kChevronWidth + kSpacing);
    minimum = chrome + 120;
    const int n = static_cast<int>(view_.store()->tabs->size());
    natural = std::max(minimum, chrome + n * 154 + 36);
}

void TabStrip::size_allocate_vfunc(int width, int height, int) {
    width_ = width;
    // Recomputed at each allocation and kept for overflowing() and rowWidth(), so those describe
    // the last layout, not a tab change still waiting for one.
    layout_ = tabStripLayout(width, static_cast<int>(view_.store()->tabs->size()));
    const bool overflow = layout_.overflow;

    // GTK expects a widget to be measured before it is given a size; the results are discarded
    // because the strip decides the sizes itself.
    auto place = [&](Gtk::Widget& w, int x, int y, int wdt, int hgt) {
        int m, n, mb, nb;
        w.measure(Gtk::Orientation::HORIZONTAL, -1, m, n, mb, nb);
        w.measure(Gtk::Orientation::VERTICAL, -1, m, n, mb, nb);
        w.size_allocate(Gtk::Allocation(x, y, wdt, hgt), -1);
    };
    auto centred = [&](int h) { return std::max(0, (height - h) / 2); };

    int x = kPadding;
    place(logo_, x, centred(kLogo), kLogo, kLogo);
    x += kLogo + kSpacing;
    // Child visibility takes the buttons off the screen without queueing a resize, which
    // set_visible() would do in the middle of this allocation. When hidden they are not placed
    // below either.
    prev_.set_child_visible(overflow);
    next_.set_child_visible(overflow);
    menuButton_.set_child_visible(overflow);
    if (overflow) {
        place(prev_, x, centred(kChevronHeight), kChevronWidth, kChevronHeight);
        x += kChevronWidth + kSpacing;
    }
    const int trailing = overflow ? 2 * (kChevronWidth + kSpacing) : 0;
    // With width 1000 and six tabs, x is 8 + 34 + 26 = 68 and trailing is 52, leaving 872, so the
    // row keeps its 844. The outer max keeps the width from going negative in a very narrow strip.
    const int rowWidth = std::max(0, std::min(layout_.rowWidth, width - x - kPadding - trailing));
    place(scroller_, x, 0, rowWidth, height);
    x += rowWidth + kSpacing;
    if (overflow) {
        place(next_, x, centred(kChevronHeight), kChevronWidth, kChevronHeight);
        x += kChevronWidth + kSpacing;
        place(menuButton_, x, centred(kChevronHeight), kChevronWidth, kChevronHeight);
    }
    // Scrolling moves the row, which must not happen in the middle of laying it out.
    if (pendingScroll_ && !scrollQueued_.connected()) {
        // Runs once, since it returns false; the connected() test keeps several allocations in a
        // row from queueing it more than once.
        scrollQueued_ = Glib::signal_idle().connect([this] {
            scrollToActive();
            return false;
        });
    }
}

// Requires pendingScroll_ to hold an id, which the idle callback's setup guarantees. If the button
// has no position yet, the request is kept and the next allocation queues another try.
void TabStrip::scrollToActive() {
    const auto id = *pendingScroll_;
    auto centre = buttonCentre(id);
    if (!centre) return;
    pendingScroll_.reset();
    auto adj = scroller_.get_hadjustment();
    const double page = adj->get_page_size();
    const double upper = adj->get_upper();
    double value = *centre - page / 2;
    // With a centre of 845, a page of 400 and an upper of 960, the wanted 645 is limited to 560,
    // the furthest the row can scroll. The inner max keeps the upper bound from falling below the
    // lower one when the content is narrower than the page, as std::clamp requires.
    value = std::clamp(value, adj->get_lower(), std::max(adj->get_lower(), upper - page));
    adj->set_value(value);
}

std::optional<double> TabStrip::buttonCentre(const std::string& tabID) const {
    for (const auto& b : buttons_) {
        if (b->tab()->id != tabID) continue;
        const auto a = b->get_allocation();
        // A button that has not been laid out yet counts as not found, so a scroll is not computed
        // from a zero position.
        if (a.get_width() <= 0) return std::nullopt;
        return a.get_x() + a.get_width() / 2.0;
    }
    return std::nullopt;
}

double TabStrip::scrollOffset() const {
    return const_cast<Gtk::ScrolledWindow&>(scroller_).get_hadjustment()->get_value();
}

double TabStrip::visibleRowWidth() const {
    return const_cast<Gtk::ScrolledWindow&>(scroller_).get_hadjustment()->get_page_size();
}

// The pointers are borrowed from buttons_ and become invalid at the next rebuildButtons().
std::vector<TabButton*> TabStrip::buttons() const {
    std::vector<TabButton*> out;
    for (const auto& b : buttons_) out.push_back(b.get());
    return out;
}

void TabStrip::rebuildButtons() {
    // The buttons leave the row before clear() destroys them. newTab_ is taken out too and
    // appended again at the end, which keeps it after the last tab.
    for (auto& b : buttons_) row_.remove(*b);
    buttons_.clear();
    row_.remove(newTab_);
    for (const auto& tab : view_.store()->tabs.get()) {
        // The callbacks hold the tab weakly, so the button's tab_ is its only owning reference
        // here; if the tab is gone they do nothing.
        std::weak_ptr<BrowserTab> weakTab = tab;
        auto button = std::make_unique<TabButton>(
            tab,
            [this, weakTab] {
                if (auto t = weakTab.lock()) view_.store()->select(t);
            },
            [this, weakTab] {
                if (auto t = weakTab.lock()) view_.store()->closeTab(t);
            });
        row_.append(*button);
        buttons_.push_back(std::move(button));
    }
    row_.append(newTab_);
}

void TabStrip::rebuildMenu() {
    tabMenu_->remove_all();
    auto tabsSection = Gio::Menu::create();
    for (const auto& tab : view_.store()->tabs.get()) {
        auto item = Gio::MenuItem::create(ui::escapeMnemonic(tab->title.get()), "");
        // The target must be a string to match the parameter type of the "select" action; with
        // another type GTK would leave the entry disabled.
        item->set_action_and_target("strip.select", Glib::Variant<Glib::ustring>::create(tab->id));
        tabsSection->append_item(item);
    }
    tabMenu_->append_section(tabsSection);
    auto newSection = Gio::Menu::create();
    newSection->append(ui::escapeMnemonic(tr(view_.language(), "New tab", "Новая вкладка")),
                       "strip.new-tab");
    tabMenu_->append_section(newSection);
}

// Call after the store or the language changes; a repeated call with nothing new rebuilds neither
// buttons nor menu.
void TabStrip::update() {
    auto store = view_.store();
    const std::string language = view_.language();

    std::vector<std::string> ids;
    for (const auto& t : store->tabs.get()) ids.push_back(t->id);
    // Compares ids in order, so opening, closing or moving a tab rebuilds the buttons, while a new
    // title is handled by the per-button update. The resize is needed because overflow depends on
    // the number of tabs.
    if (ids != shownIDs_) {
        shownIDs_ = ids;
        rebuildButtons();
        queue_resize();
    }
    const auto& active = store->activeTabID.get();
    for (auto& b : buttons_) b->update(active && *active == b->tab()->id, language);

    std::string menuKey = language;
    // The control characters mark where an id and a title begin, so that different splits such as
    // "a" + "bc" and "ab" + "c" do not give the same key.
    for (const auto& t : store->tabs.get()) menuKey += "\x1f" + t->id + "\x1e" + t->title.get();
    if (menuKey != menuKey_) {
        menuKey_ = menuKey;
        rebuildMenu();
    }

    // With a single active tab both ends match and both buttons are disabled. With no tabs and no
    // active id both are disabled as well.
    const bool atFirst = ids.empty() ? !active : (active && *active == ids.front());
    const bool atLast = ids.empty() ? !active : (active && *active == ids.back());
    prev_.set_sensitive(!atFirst);
    next_.set_sensitive(!atLast);
    ui::setTooltip(prev_, tr(language, "Previous tab", "Предыдущая вкладка"));
    ui::setTooltip(next_, tr(language, "Next tab", "Следующая вкладка"));
    ui::setTooltip(newTab_, tr(language, "New tab (Ctrl+T)", "Новая вкладка (Ctrl+T)"));

    // Scroll the newly active tab into the middle of the row, not when first shown.
    if (active != lastActiveID_) {
        // The first update() only records the active tab, so a newly shown strip does not scroll.
        if (initialised_ && active) pendingScroll_ = *active;
        lastActiveID_ = active;
    }
    initialised_ = true;
    // Selecting a tab need not change any size, so an allocation is requested explicitly; that is
    // where the pending scroll gets queued.
    if (pendingScroll_) queue_allocate();
}

}  // namespace morvela
