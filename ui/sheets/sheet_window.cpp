#include "ui/sheets/sheet_window.hpp"

#include <gtkmm/eventcontrollerkey.h>

#include <algorithm>

#include "protection/gtk/screen_privacy_shield.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

SheetFooter::SheetFooter(SheetView& sheet) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6) {
    set_valign(Gtk::Align::CENTER);
    spacer_.set_hexpand(true);
    append(spacer_);
    append(close_);
    close_.add_css_class("suggested-action");
    close_.signal_clicked().connect([&sheet] {
        if (sheet.dismiss) sheet.dismiss();
    });
}

void SheetFooter::update(const std::string& language) {
    close_.set_label(ui::text(language, "Close"));
}

SheetWindow::SheetWindow(Gtk::Window& parent, std::unique_ptr<SheetView> content,
                         std::function<std::string()> language, std::function<void()> onDismiss)
    : content_(std::move(content)), onDismiss_(std::move(onDismiss)) {
    set_transient_for(parent);
    set_modal(true);
    set_destroy_with_parent(true);
    set_resizable(false);
    set_default_size(content_->width(), content_->height());
    // The sheet's size includes the content's own padding.
    content_->set_size_request(
        std::max(0, content_->width() - content_->get_margin_start() - content_->get_margin_end()),
        std::max(0, content_->height() - content_->get_margin_top() - content_->get_margin_bottom()));
    content_->dismiss = [this] { dismiss(); };
    // Every sheet is hidden with the window's content while screen protection requires it.
    language_ = std::move(language);
    shield_ = Gtk::make_managed<ScreenPrivacyShield>(language_ ? language_() : std::string("en"));
    shield_->setContent(*content_);
    set_child(*shield_);
    if (auto* def = content_->defaultWidget()) set_default_widget(*def);

    // Escape closes a sheet as the platform's dismiss gesture does.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            if (keyval != GDK_KEY_Escape) return false;
            if (content_->canDismiss()) dismiss();
            return true;
        },
        false);
    add_controller(keys);

    // Return presses the default button also while a switch, check box or slider has the focus:
    // their own key bindings would otherwise take it (a check box toggles), and the form's main
    // button would never be reached from the keyboard.
    auto returnKey = Gtk::EventControllerKey::create();
    returnKey->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    returnKey->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) {
            if (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter && keyval != GDK_KEY_ISO_Enter) return false;
            if ((state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                          Gdk::ModifierType::SHIFT_MASK)) != Gdk::ModifierType{}) {
                return false;
            }
            GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(gobj()));
            if (!focus || !(GTK_IS_CHECK_BUTTON(focus) || GTK_IS_SWITCH(focus) || GTK_IS_RANGE(focus))) return false;
            GtkWidget* def = gtk_window_get_default_widget(gobj());
            if (!def || !gtk_widget_is_sensitive(def) || !gtk_widget_get_visible(def)) return false;
            return static_cast<bool>(gtk_widget_activate(def));
        },
        false);
    add_controller(returnKey);

    signal_close_request().connect(
        [this] {
            // Refused while the sheet must still be confirmed; otherwise the browser window
            // destroys the sheet on its next redraw.
            if (content_->canDismiss()) dismiss();
            return true;
        },
        false);
}

// The content outlives the window's own widgets only until here: let go of the default button
// and the child before the content is destroyed.
SheetWindow::~SheetWindow() {
    unset_default_widget();
    unset_focus();
    unset_child();
}

void SheetWindow::update(BrowserView& view, const std::string& language) {
    set_title(content_->title(language));
    content_->update(view);
    shield_->setLanguage(language);
    // No close button in the title bar while the sheet refuses to be dismissed.
    const bool closable = content_->canDismiss();
    if (get_deletable() != closable) set_deletable(closable);
}

void SheetWindow::dismiss() {
    if (dismissed_) return;
    dismissed_ = true;
    set_visible(false);
    if (onDismiss_) {
        auto done = onDismiss_;
        done();
    }
}

namespace {
std::map<PresentedSheet, SheetBuilder>& registry() {
    static std::map<PresentedSheet, SheetBuilder> builders;
    return builders;
}
}  // namespace

void registerSheetView(PresentedSheet sheet, SheetBuilder builder) {
    registry()[sheet] = std::move(builder);
}

const SheetBuilder* sheetBuilder(PresentedSheet sheet) {
    auto it = registry().find(sheet);
    return it == registry().end() ? nullptr : &it->second;
}

}  // namespace morvela
