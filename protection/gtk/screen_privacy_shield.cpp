/*
 * Blacks out or hides window content according to window activity, held modifier keys and the
 * state of ScreenProtection. WindowPrivacyProbe takes its input from the window's key controller,
 * the active-window notification and a repeating timer; these set its flags, and applyCover()
 * turns the flags into a visible or invisible cover. ScreenPrivacyShield stacks content, an
 * explanatory cover and its own probe, and refresh() brings them in line with the protection
 * state. The probe works only between realize and unrealize, while it has a window to watch.
 */
#include "protection/gtk/screen_privacy_shield.hpp"

#include <gdk/gdkkeysyms.h>

#include <chrono>

#include "core/app_language.hpp"
#include "protection/capture_monitor.hpp"
#include "protection/gtk/privacy_control_style.hpp"

namespace morvela {

namespace {

// Upper bound, give or take timer delay, on how long a missed focus or modifier change can leave
// the probe's cover out of date.
constexpr auto kFocusRecheck = std::chrono::milliseconds(250);

// Needs every bit of the mask; a plain non-zero test would accept a partial match for a combined
// mask.
bool has(Gdk::ModifierType state, Gdk::ModifierType mask) { return (state & mask) == mask; }

}  // namespace

// ----- WindowPrivacyProbe -------------------------------------------------------------------

WindowPrivacyProbe::WindowPrivacyProbe(std::shared_ptr<ScreenProtection> protection)
    : protection_(std::move(protection)) {
    installProtectionStyles();
    // Clicks pass through the probe and its cover to the controls beneath.
    set_can_target(false);
    set_can_focus(false);
    set_halign(Gtk::Align::FILL);
    set_valign(Gtk::Align::FILL);
    setAccessibleHidden(*this, true);
    cover_.add_css_class("morvela-probe-cover");
    cover_.set_hexpand(true);
    cover_.set_vexpand(true);
    cover_.set_can_target(false);
    cover_.set_visible(false);
    append(cover_);
    // The root window is known once the widget is realized, and it may differ after the widget is
    // moved, so the hooks follow realize and unrealize instead of the constructor.
    signal_realize().connect([this] { attach(); });
    signal_unrealize().connect([this] { detach(); });
}

// The window can outlive the probe, and the controller, signal and timer callbacks hold a raw
// this, so they are taken down here as well.
WindowPrivacyProbe::~WindowPrivacyProbe() { detach(); }

bool WindowPrivacyProbe::isCaptureChord(Gdk::ModifierType state) {
    return has(state, Gdk::ModifierType::SHIFT_MASK) && has(state, Gdk::ModifierType::SUPER_MASK);
}

// Looks at the toplevels of this process, so a dialog that has taken focus from the main window
// still counts as activity.
bool WindowPrivacyProbe::anyWindowActive() {
    GList* windows = gtk_window_list_toplevels();
    bool active = false;
    for (GList* l = windows; l; l = l->next) {
        if (gtk_window_is_active(GTK_WINDOW(l->data))) {
            active = true;
            break;
        }
    }
    // Frees the list cells alone; the windows in it still belong to GTK.
    g_list_free(windows);
    return active;
}

void WindowPrivacyProbe::attach() {
    // Clears hooks from an earlier attach, so a repeated call can't leave two controllers or
    // timers behind.
    detach();
    window_ = dynamic_cast<Gtk::Window*>(get_root());
    if (!window_) return;
    applicationActive_ = anyWindowActive();
    windowKey_ = window_->is_active();
    CaptureMonitor::shared();

    keys_ = Gtk::EventControllerKey::create();
    // In the capture phase the window sees a key before the focused child does, so a true result
    // from handleKeyPress() keeps the key from reaching text fields and buttons.
    keys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys_->signal_key_pressed().connect(
        [this](guint, guint keycode, Gdk::ModifierType state) {
            return handleKeyPress(keycode, state);
        },
        false);
    keys_->signal_modifiers().connect(
        [this](Gdk::ModifierType state) {
            handleModifiers(state);
            return false;
        },
        false);
    window_->add_controller(keys_);

    activeChanged_ =
        window_->property_is_active().signal_changed().connect([this] { activityChanged(); });
    // Re-reads both flags from the windows themselves, whatever the notifications said last.
    focusTimer_ = mainScheduler().every(kFocusRecheck, [this] { sampleActivity(); });
    refreshCover();
}

// Can be called repeatedly, and before any attach. The controller has to be removed while window_
// is still set, which is why the pointer is cleared near the end.
void WindowPrivacyProbe::detach() {
    focusTimer_.reset();
    activeChanged_.disconnect();
    if (keys_ && window_) window_->remove_controller(keys_);
    keys_.reset();
    cover_.set_visible(false);
    window_ = nullptr;
    chordHeld_ = false;
}

// Unlike sampleActivity(), which runs on the timer, this also tells ScreenProtection that the
// activation changed; the periodic check updates the cover alone.
void WindowPrivacyProbe::activityChanged() {
    if (!window_) return;
    windowKey_ = window_->is_active();
    applicationActive_ = anyWindowActive();
    refreshCover();
    protection_->activationDidChange();
}

void WindowPrivacyProbe::sampleActivity() {
    if (!window_) return;
    applicationActive_ = anyWindowActive();
    windowKey_ = window_->is_active();
    refreshCover();
}

void WindowPrivacyProbe::setEnabled(bool enabled) {
    enabled_ = enabled;
    refreshCover();
}

// Asks the seat's keyboard directly instead of relying on key events, so a chord released while
// another window had the focus doesn't stay held here. A missing display, seat or keyboard counts
// as not held.
bool WindowPrivacyProbe::currentChordHeld() const {
    GdkDisplay* display = gtk_widget_get_display(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr;
    if (!keyboard) return false;
    return isCaptureChord(static_cast<Gdk::ModifierType>(gdk_device_get_modifier_state(keyboard)));
}

// Replaces chordHeld_ with the device state. The key handlers call applyCover() directly, since
// this step would overwrite the state taken from their event.
void WindowPrivacyProbe::refreshCover(bool forceInactive) {
    if (!window_) return;
    chordHeld_ = currentChordHeld();
    applyCover(forceInactive);
}

void WindowPrivacyProbe::applyCover(bool forceInactive) {
    // While enabled, one reason is enough: with the application and window active and no chord the
    // cover is off, and pressing Shift+Super or passing forceInactive turns it on. While disabled,
    // forceInactive has no effect either.
    const bool show =
        enabled_ && (forceInactive || !applicationActive_ || !windowKey_ || chordHeld_);
    // GTK draws on the next frame of the window's clock; there is no synchronous flush.
    if (cover_.get_visible() != show) cover_.set_visible(show);
}

bool WindowPrivacyProbe::isScreenshotKey(guint keycode) {
    // The physical keys that carry 3, 4 and 5 on a US keyboard, whatever the layout makes of
    // them (on AZERTY they type quotes and a parenthesis; the desktop's screenshot shortcuts are
    // bound to the keys all the same). GTK reports hardware keycodes as XKB keycodes on X11 and
    // Wayland alike: the kernel's KEY_3, KEY_4 and KEY_5 (4, 5, 6) plus 8.
    return keycode == 12 || keycode == 13 || keycode == 14;
}

// The event's own modifiers decide here (they are the state the event was typed in).
void WindowPrivacyProbe::handleModifiers(Gdk::ModifierType state) {
    if (!enabled_ || !window_ || !window_->is_active()) return;
    // Kept before the overwrite, as the release branch must tell the end of a chord from a
    // modifier change that never completed one.
    const bool wasHeld = chordHeld_;
    chordHeld_ = isCaptureChord(state);
    if (chordHeld_) {
        // The cover goes up before protection is told, so the probe's own area is already marked
        // for hiding when listeners react.
        applyCover(false);
        protection_->protectCaptureShortcut(mainScheduler().now());
    } else {
        // Letting go of either key reports once more, with the release time, and before the cover
        // is re-evaluated. Pressing and releasing Shift alone reports nothing, because wasHeld is
        // false.
        if (wasHeld) protection_->protectCaptureShortcut(mainScheduler().now());
        applyCover(false);
    }
}

bool WindowPrivacyProbe::handleKeyPress(guint keycode, Gdk::ModifierType state) {
    if (!enabled_ || !window_ || !window_->is_active()) return false;
    // Brings chordHeld_ up to this event's modifiers before it is tested below. Shift+Super with
    // keycode 13 returns true and the key is swallowed; the same chord with another letter key
    // returns false and travels on.
    handleModifiers(state);
    return chordHeld_ && isScreenshotKey(keycode);
}

// ----- ScreenPrivacyShield ------------------------------------------------------------------

ScreenPrivacyShield::ScreenPrivacyShield(std::string language,
                                         std::shared_ptr<ScreenProtection> protection)
    : protection_(std::move(protection)),
      language_(std::move(language)),
      button_(language_, /*compact=*/false, protection_),
      probe_(protection_) {
    // The initializers above hand language_ and protection_ to the button and probe because the
    // parameters have been moved from by then; this relies on both members being declared first.
    installProtectionStyles();
    cover_.add_css_class("morvela-shield-cover");
    cover_.set_hexpand(true);
    cover_.set_vexpand(true);
    stack_.set_halign(Gtk::Align::CENTER);
    stack_.set_valign(Gtk::Align::CENTER);
    stack_.set_vexpand(true);
    stack_.set_margin(24);

    symbol_.set_from_icon_name("view-conceal-symbolic");
    symbol_.set_pixel_size(48);
    symbol_.add_css_class("morvela-shield-text");
    for (Gtk::Label* l : {&title_, &line_, &capture_, &note_}) {
        l->set_use_markup(false);
        l->set_justify(Gtk::Justification::CENTER);
        l->set_wrap(true);
        l->add_css_class("morvela-shield-text");
    }
    title_.add_css_class("morvela-shield-title");
    note_.add_css_class("morvela-shield-caption");
    capture_.set_max_width_chars(60);
    note_.set_max_width_chars(60);
    button_.set_halign(Gtk::Align::CENTER);
    showContent_.set_halign(Gtk::Align::CENTER);
    // Clears the manual hide alone. Whether the cover goes away is decided by contentHidden() at
    // the next refresh.
    showContent_.signal_clicked().connect([this] { protection_->manuallyHidden = false; });

    stack_.append(symbol_);
    stack_.append(title_);
    stack_.append(line_);
    stack_.append(capture_);
    stack_.append(note_);
    stack_.append(button_);
    stack_.append(showContent_);
    cover_.append(stack_);
    // Overlays stack in the order they are added: the cover lies above the content and the probe
    // above both. The probe takes no pointer input, so the cover's buttons still receive clicks.
    add_overlay(cover_);
    add_overlay(probe_);

    // Schedules the refresh instead of running it inside the notification, so the widgets aren't
    // rebuilt in the middle of a state change.
    changes_ = protection_->objectWillChange.connect([this] { redraw_.schedule(); });
    refresh();
}

ScreenPrivacyShield::~ScreenPrivacyShield() { changes_.reset(); }

void ScreenPrivacyShield::setContent(Gtk::Widget& content) {
    // A replaced widget gets its opacity, input and accessibility back, or it would stay invisible
    // wherever it is used next. Passing the current content again skips this.
    if (content_ && content_ != &content) {
        content_->set_opacity(1);
        content_->set_can_target(true);
        setAccessibleHidden(*content_, false);
    }
    content_ = &content;
    set_child(content);
    // Applies the current hidden state to the new content at once; otherwise it would show until
    // the next protection change.
    refresh();
}

void ScreenPrivacyShield::setLanguage(std::string language) {
    language_ = std::move(language);
    button_.setLanguage(language_);
    refresh();
}

void ScreenPrivacyShield::refresh() {
    const std::string& l = language_;
    hidden_ = protection_->contentHidden();
    if (content_) {
        // Opacity 0 stops the drawing but keeps the widget's place in the layout, so hiding
        // doesn't resize the window. Pointer input and accessibility have to be switched off
        // separately.
        content_->set_opacity(hidden_ ? 0.0 : 1.0);
        content_->set_can_target(!hidden_);
        setAccessibleHidden(*content_, hidden_);
    }
    cover_.set_visible(hidden_);

    title_.set_text(tr(l, "Content hidden", "Содержимое скрыто"));
    line_.set_text(tr(l, "Screen protection is enabled", "Защита экрана включена"));
    // Optional: without a detected application both labels vanish, and the cover shows just the
    // general lines, as after a manual hide.
    const auto& names = protection_->captureApplication.get();
    capture_.set_visible(names.has_value());
    note_.set_visible(names.has_value());
    if (names) {
        capture_.set_text(
            tr(l, "Capture application detected: ", "Обнаружена программа захвата: ") + *names);
        note_.set_text(tr(l,
                          "The running application may record. Use Screen protection to "
                          "temporarily allow content.",
                          "Запущенная программа может вести запись. Нажмите «Экран», чтобы "
                          "временно разрешить показ."));
    }
    showContent_.set_label(tr(l, "Show content", "Показать содержимое"));
    showContent_.set_visible(protection_->manuallyHidden.get());
    // The probe doesn't read the enabled state itself; it learns of a change through this call.
    probe_.setEnabled(protection_->enabled());
}

}  // namespace morvela
