/*
 * Implements the protection button, its options sheet and the consent window for switching
 * protection off permanently. The button and sheet share one ScreenProtection: clicks change it,
 * and its change notifications schedule a refresh() that rewrites labels, icon and status. The
 * button owns the sheet and the sheet owns the consent window. Closing runs through hide(): the
 * button listens for the sheet's hide signal, gives up the pointer and deletes the sheet from an
 * idle callback.
 */
#include "protection/gtk/screen_protection_controls.hpp"

#include <giomm/file.h>
#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>

#include "core/app_language.hpp"
#include "protection/capture_monitor.hpp"
#include "protection/gtk/privacy_control_style.hpp"

namespace morvela {

namespace {

// Symbolic icons of the freedesktop theme standing for the shield states.
constexpr const char* kShieldOn = "security-high-symbolic";
constexpr const char* kShieldOff = "security-low-symbolic";

// Markup is off so that characters such as & or < in a text show literally. The width limit of 60
// characters matters for wrapping labels, which could otherwise ask for one very long line.
void plainLabel(Gtk::Label& label, bool wrap) {
    label.set_use_markup(false);
    label.set_xalign(0);
    label.set_wrap(wrap);
    if (wrap) label.set_max_width_chars(60);
}

}  // namespace

// ----- ScreenProtectionButton ----------------------------------------------------------------

ScreenProtectionButton::ScreenProtectionButton(std::string language, bool compact,
                                               std::shared_ptr<ScreenProtection> protection)
    : protection_(std::move(protection)), language_(std::move(language)), compact_(compact) {
    installProtectionStyles();
    label_.set_use_markup(false);
    label_.set_single_line_mode(true);
    content_.append(image_);
    content_.append(label_);
    set_child(content_);
    // The change signal may fire in the middle of an update or of this button's own click, so the
    // refresh is scheduled and not run on the spot.
    changes_ = protection_->objectWillChange.connect([this] { redraw_.schedule(); });
    refresh();
}

// options_ is destroyed after this body, and a hide signal from the sheet at that point must not
// call closeOptions() on a button that is being torn down.
ScreenProtectionButton::~ScreenProtectionButton() {
    changes_.reset();
    optionsHidden_.disconnect();
}

void ScreenProtectionButton::setLanguage(std::string language) {
    language_ = std::move(language);
    refresh();
}

std::string ScreenProtectionButton::iconName() const { return image_.get_icon_name(); }

void ScreenProtectionButton::refresh() {
    const bool on = protection_->enabled();
    const std::string& l = language_;
    // The compact form shows the same word in both states, so there the icon and the tint carry
    // the difference.
    if (compact_) {
        label_.set_text(tr(l, "Screen", "Экран"));
    } else {
        label_.set_text(on ? tr(l, "Screen protection: ON", "Защита экрана: ВКЛ")
                           : tr(l, "Screen protection: OFF", "Защита экрана: ВЫКЛ"));
    }
    image_.set_from_icon_name(on ? kShieldOn : kShieldOff);
    PrivacyControlStyle::apply(*this, on, PrivacyControlStyle::green);

    const std::string name = tr(l, "Screen protection", "Защита экрана");
    const std::string value = on ? tr(l, "Enabled", "Включена") : tr(l, "Disabled", "Выключена");
    const std::string hint =
        on ? tr(l, "Choose how long to disable protection", "Выберите срок отключения защиты")
           : tr(l, "Enable protection", "Включить защиту");
    // The accessible name stays "Screen protection" in both forms and states; the state goes into
    // the value text and the effect of a press into the description. For protection that is on,
    // these are "Enabled" and "Choose how long to disable protection". The list of pairs must end
    // with -1.
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   name.c_str(), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, hint.c_str(),
                                   GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, value.c_str(), -1);
    if (on) {
        gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_SELECTED, TRUE,
                                    -1);
    } else {
        // Resetting returns the state to undefined, so the button isn't announced as a selectable
        // item that is unselected.
        gtk_accessible_reset_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_SELECTED);
    }
}

void ScreenProtectionButton::on_clicked() {
    // Switching on needs no sheet. This test comes first, so a press while protection is off
    // enables it even if a sheet is still open.
    if (!protection_->enabled()) {
        protection_->enable();
        return;
    }
    // A second press brings the open sheet forward. Creating another would destroy the first one
    // while it is on screen.
    if (options_) {
        options_->present();
        return;
    }
    options_ = std::make_unique<ScreenProtectionOptions>(language_, protection_);
    if (auto* parent = dynamic_cast<Gtk::Window*>(get_root())) options_->set_transient_for(*parent);
    // The sheet's buttons and the window's close control both end in hide, so this one signal
    // covers every way of closing it.
    optionsHidden_ = options_->signal_hide().connect([this] { closeOptions(); });
    options_->present();
}

// The sheet is released on the next turn: it may still be inside the handler that closed it.
void ScreenProtectionButton::closeOptions() {
    // release() makes options() return nullptr at once, so the next press builds a new sheet even
    // if the old one hasn't been deleted yet.
    optionsHidden_.disconnect();
    if (!options_) return;
    auto* closing = options_.release();
    // Captures the bare pointer and not this, so the deletion still works if the button is gone
    // before the idle callback runs.
    Glib::signal_idle().connect_once([closing] { delete closing; });
}

// ----- PermanentDisableConsent ------------------------------------------------------------

PermanentDisableConsent::PermanentDisableConsent(Gtk::Window& parent, const std::string& l) {
    set_transient_for(parent);
    set_modal(true);
    set_resizable(false);
    set_title(
        tr(l, "Disable screen protection permanently?", "Отключить защиту экрана постоянно?"));
    title_.set_text(get_title());
    plainLabel(title_, true);
    title_.add_css_class("heading");
    message_.set_text(tr(l,
                         "Content will remain visible during capture and in app previews until you "
                         "re-enable protection. Confirm this additional consent.",
                         "Содержимое будет видно при захвате и в предпросмотре приложения, пока вы "
                         "снова не включите защиту. Подтвердите дополнительное согласие."));
    plainLabel(message_, true);
    cancel_.set_label(tr(l, "Cancel", "Отмена"));
    agree_.set_label(tr(l, "I agree — disable permanently", "Согласен — отключить постоянно"));
    agree_.add_css_class("destructive-action");
    actions_.set_halign(Gtk::Align::END);
    actions_.append(cancel_);
    actions_.append(agree_);
    box_.set_margin(20);
    box_.append(title_);
    box_.append(message_);
    box_.append(actions_);
    set_child(box_);
    // Enter activates the default widget, so a hasty key press cancels instead of giving consent.
    set_default_widget(cancel_);

    // Cancelling emits nothing; the caller hears from this window only through agreed.
    cancel_.signal_clicked().connect([this] { hide(); });
    // Hides before emitting, so the alert is already off the screen when the listener hides the
    // sheet it is transient for.
    agree_.signal_clicked().connect([this] {
        hide();
        agreed.emit();
    });
}

// ----- ScreenProtectionOptions ------------------------------------------------------------

ScreenProtectionOptions::ScreenProtectionOptions(std::string language,
                                                 std::shared_ptr<ScreenProtection> protection)
    : protection_(std::move(protection)), language_(std::move(language)) {
    installProtectionStyles();
    const std::string& l = language_;
    set_modal(true);
    set_resizable(false);
    set_default_size(540, 590);
    set_size_request(540, 590);
    set_title(tr(l, "Screen protection", "Защита экрана"));
    // The title bar's close control then hides the window as the Close button does, and the object
    // lives on until its owner releases it.
    set_hide_on_close(true);

    title_.set_text(tr(l, "Screen protection", "Защита экрана"));
    plainLabel(title_, false);
    title_.add_css_class("morvela-shield-title");
    plainLabel(status_, true);
    explanation_.set_text(
        tr(l,
           "Covers unfocused windows and hides content while a known or chosen capture application "
           "(such as Zoom) is running. Application presence does not prove recording: pause "
           "protection when needed. Holding Shift+Super also hides content briefly. Linux cannot "
           "reliably block every capture through public APIs.",
           "Закрывает неактивные окна и скрывает содержимое, пока запущена известная или выбранная "
           "программа захвата (например Zoom). Наличие программы не доказывает запись: при "
           "необходимости приостановите защиту. Удержание Shift+Super также ненадолго скрывает "
           "содержимое. Публичные API Linux не гарантируют запрет всех захватов."));
    plainLabel(explanation_, true);

    addApplication_.set_label(tr(l, "Add capture application…", "Добавить программу захвата…"));
    addApplication_.set_halign(Gtk::Align::START);
    plainLabel(registrationNote_, true);
    registrationNote_.add_css_class("error");
    registrationNote_.set_visible(false);

    // The range has to come before set_value(15): a spin button clamps its value to the range, and
    // a new one has the range 0 to 0, which would turn 15 into 0.
    stepper_.set_range(ScreenProtection::minimumSuspendMinutes,
                       ScreenProtection::maximumSuspendMinutes);
    // Arrow steps change the value by 1, page steps by 5.
    stepper_.set_increments(1, 5);
    // With no decimals the number shown is the one minutes() reads as an integer.
    stepper_.set_digits(0);
    stepper_.set_numeric(true);
    stepper_.set_value(15);
    plainLabel(stepperLabel_, false);
    stepperRow_.append(stepperLabel_);
    stepperRow_.append(stepper_);

    suspend_.set_label(tr(l, "Temporarily disable protection", "Временно отключить защиту"));
    suspend_.set_halign(Gtk::Align::START);
    disablePermanently_.set_label(tr(l, "Disable permanently…", "Отключить постоянно…"));
    disablePermanently_.set_halign(Gtk::Align::START);
    disablePermanently_.add_css_class("destructive-action");
    enableNow_.set_label(tr(l, "Enable now", "Включить сейчас"));
    enableNow_.add_css_class("suggested-action");
    hideNow_.set_label(tr(l, "Hide content now", "Скрыть содержимое сейчас"));
    enableRow_.set_valign(Gtk::Align::CENTER);
    enableRow_.append(enableNow_);
    enableRow_.append(hideNow_);
    close_.set_label(tr(l, "Close", "Закрыть"));
    close_.set_halign(Gtk::Align::START);

    rows_.set_margin(24);
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{
             &title_, &status_, &explanation_, &addApplication_, &registrationNote_, &stepperRow_,
             &suspend_,
             &disablePermanently_, &enableRow_, &close_}) {
        rows_.append(*w);
    }
    // Without horizontal scrolling the rows are held to the window's width, so long translations
    // wrap and the sheet scrolls vertically.
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_overlay_scrolling(false);
    scroller_.set_child(rows_);
    set_child(scroller_);

    // Connected after the initial value is set; the refresh() at the end of the constructor fills
    // the label for the first time.
    stepper_.signal_value_changed().connect([this] { refresh(); });
    addApplication_.signal_clicked().connect([this] { chooseApplication(); });
    // The minutes are read at the click, so the stepper's current value counts and not the one at
    // the time of opening.
    suspend_.signal_clicked().connect([this] {
        protection_->suspend(minutes(), mainScheduler().now());
        hide();
    });
    disablePermanently_.signal_clicked().connect([this] {
        // Each click makes a new consent window, which replaces the one kept from an earlier
        // click. Opening it changes nothing in the protection state.
        consent_ = std::make_unique<PermanentDisableConsent>(*this, language_);
        consent_->agreed.connect([this] {
            // Reached through agreed alone. This runs inside a signal of consent_, which the sheet
            // owns, and hide() leads to closeOptions(); deleting the sheet there directly would
            // destroy the signal while it is being emitted.
            protection_->disablePermanently(true);
            hide();
        });
        consent_->present();
    });
    enableNow_.signal_clicked().connect([this] {
        protection_->enable();
        hide();
    });
    hideNow_.signal_clicked().connect([this] {
        // Protection may be suspended or off here, and a manual hide takes effect only while it is
        // enabled, so it is enabled first.
        protection_->enable();
        protection_->manuallyHidden = true;
        hide();
    });
    close_.signal_clicked().connect([this] { hide(); });

    changes_ = protection_->objectWillChange.connect([this] { redraw_.schedule(); });
    refresh();
}

ScreenProtectionOptions::~ScreenProtectionOptions() { changes_.reset(); }

void ScreenProtectionOptions::refresh() {
    const std::string& l = language_;
    // The order matters: remainingMinutes() has a meaning only for a suspension, so the enabled
    // and permanently disabled states are sorted out first. With 12 minutes left the status reads
    // "Automatically restores in 12 min".
    if (protection_->enabled()) {
        status_.set_text(tr(l, "Protection is enabled", "Защита включена"));
    } else if (protection_->permanentlyDisabled.get()) {
        status_.set_text(tr(l, "Protection is permanently disabled", "Защита отключена постоянно"));
    } else {
        const std::string n = std::to_string(protection_->remainingMinutes());
        status_.set_text(tr(l, "Automatically restores in " + n + " min",
                            "Включится автоматически через " + n + " мин"));
    }
    // Describes the stepper and not a running suspension: at 15 it reads "Allow capture for 15
    // minutes" even while protection is on.
    const std::string m = std::to_string(minutes());
    stepperLabel_.set_text(
        tr(l, "Allow capture for " + m + " minutes", "Разрешить захват на " + m + " минут"));
}

// The user picks a .desktop file or a program; it is registered (read, never run). An added
// application shows through the shield's capture line once it runs; a refusal is explained here.
void ScreenProtectionOptions::chooseApplication() {
    const std::string& l = language_;
    // A native chooser isn't kept alive by its parent window, so the member holds the reference
    // until the response arrives; a local one would be dropped when this method returns.
    chooser_ = Gtk::FileChooserNative::create(
        tr(l, "Add capture application", "Добавить программу захвата"), *this,
        Gtk::FileChooser::Action::OPEN);
    chooser_->set_modal(true);
    chooser_->set_select_multiple(false);
    // A file matching any one of these entries is listed. The filter only narrows the view; the
    // decision to accept a file is made in registerApplication().
    auto filter = Gtk::FileFilter::create();
    filter->set_name(tr(l, "Applications", "Программы"));
    filter->add_pattern("*.desktop");
    filter->add_mime_type("application/x-desktop");
    filter->add_mime_type("application/x-executable");
    filter->add_mime_type("application/x-pie-executable");
    // Position-independent programs are often detected as shared libraries, so without this type
    // many executables would be missing from the list.
    filter->add_mime_type("application/x-sharedlib");
    chooser_->add_filter(filter);
    chooser_->set_current_folder(Gio::File::create_for_path("/usr/share/applications"));
    chooser_->signal_response().connect([this](int response) {
        // Cancelling or closing the chooser skips registration, so a note from an earlier refusal
        // stays as it was.
        if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
            if (auto file = chooser_->get_file()) {
                const std::string path = file->get_path();
                // The path is empty for a file without a local path, such as one on some remote
                // locations; nothing is registered then.
                if (!path.empty()) registerChosenFile(path);
            }
        }
        chooser_->hide();
    });
    chooser_->show();
}

void ScreenProtectionOptions::registerChosenFile(const std::string& path) {
    // The outcome becomes a message in the sheet's language. An empty message hides the note,
    // which also clears the explanation left by an earlier file.
    const auto outcome = CaptureMonitor::shared()->registerApplication(path);
    const std::string message = CaptureMonitor::refusalMessage(outcome, language_);
    registrationNote_.set_text(message);
    registrationNote_.set_visible(!message.empty());
}

std::string ScreenProtectionOptions::registrationNoteText() const {
    // Visibility decides, matching what the user sees. Both branches are made std::string because
    // the label returns a Glib::ustring.
    return registrationNote_.get_visible() ? std::string(registrationNote_.get_text())
                                           : std::string();
}

}  // namespace morvela
