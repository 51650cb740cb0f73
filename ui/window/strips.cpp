/*
 * Implements three strips around the page: analysis progress, the find bar and the banner with a
 * question for an AI service. Each update() copies store values into the widgets, and user input
 * goes back by writing store values or calling the store's find. The strips do not hide
 * themselves: cancel and close only change the value in the store. The progress strip also runs an
 * animation, tied to being mapped on screen.
 */
#include "ui/window/strips.hpp"

#include <gdkmm/clipboard.h>
#include <gdkmm/frameclock.h>

#include "core/app_language.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/widget_helpers.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

// ----- progress strip ---------------------------------------------------------------------

AnalysisProgress::AnalysisProgress(BrowserView& view)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 2), view_(view) {
    add_css_class("morvela-progress-strip");
    row_.set_valign(Gtk::Align::CENTER);
    row_.set_margin_start(12);
    row_.set_margin_end(12);
    row_.set_margin_top(4);
    bar_.set_margin_start(12);
    bar_.set_margin_end(12);
    bar_.set_margin_bottom(4);
    message_.add_css_class("morvela-caption");
    message_.set_use_markup(false);
    message_.set_ellipsize(Pango::EllipsizeMode::END);
    // The expanding spacer between the message and the cancel button pushes the button to the far
    // end.
    spacer_.set_hexpand(true);
    cancel_.set_has_frame(false);
    cancel_.add_css_class("morvela-caption");
    // The handler clears the store's flag and leaves the spinner and bar alone; they stop in
    // on_unmap().
    cancel_.signal_clicked().connect([this] { view_.store()->analysisInProgress = false; });
    row_.append(spinner_);
    row_.append(message_);
    row_.append(spacer_);
    row_.append(cancel_);
    append(row_);
    append(bar_);
    // Each pulse moves the block by 0.08 of the bar's length. With fewer than ten pulses a second,
    // that is below 0.8 of the length per second.
    bar_.set_pulse_step(0.08);
}

// The linear bar is indeterminate: it pulses with the frames while the strip is on screen.
void AnalysisProgress::on_map() {
    // The base class must run too, since it maps the child widgets.
    Gtk::Box::on_map();
    spinner_.start();
    // The returned id is kept because on_unmap() needs it to remove the callback, which captures
    // this strip.
    tick_ = bar_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = clock->get_frame_time();
        // Frame times are in microseconds, so this waits for more than 0.1 s between pulses. At 60
        // frames a second that is about every sixth or seventh frame, and the speed stays much the
        // same on faster displays.
        if (now - lastPulse_ > 100000) {
            lastPulse_ = now;
            bar_.pulse();
        }
        // Returning false would remove the callback after one frame and stop the animation.
        return true;
    });
}

// Undoes on_map() in reverse order, with the base class last, so a hidden strip uses no frame
// callbacks.
void AnalysisProgress::on_unmap() {
    if (tick_) bar_.remove_tick_callback(tick_);
    // Zero means that no callback is installed, so a stale id is never removed a second time.
    tick_ = 0;
    spinner_.stop();
    Gtk::Box::on_unmap();
}

void AnalysisProgress::update() {
    const std::string language = view_.language();
    ui::setText(message_, view_.store()->analysisMessage.get());
    cancel_.set_label(ui::text(language, "Cancel"));
}

// ----- find bar ---------------------------------------------------------------------------

FindBar::FindBar(BrowserView& view) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), view_(view) {
    add_css_class("morvela-bar");
    set_size_request(-1, 36);
    icon_.set_from_icon_name(ui::icon::find);
    icon_.set_margin_start(12);
    field_.set_size_request(300, -1);
    field_.set_hexpand(false);
    field_.set_valign(Gtk::Align::CENTER);
    // Typed text goes to the store, but a value the store already holds is not written again. That
    // breaks the loop when update() sets the field from the store and this signal fires in turn.
    field_.signal_changed().connect([this] {
        auto store = view_.store();
        const std::string text = field_.get_text();
        if (text != store->findText.get()) store->findText = text;
    });
    // Enter does the same as the next button. The argument is the direction: true searches
    // backwards, as the previous button does.
    field_.signal_activate().connect([this] { view_.store()->find(false); });
    result_.add_css_class("morvela-caption");
    result_.add_css_class("dim-label");
    result_.set_use_markup(false);
    previous_.set_icon_name(ui::icon::chevronUp);
    next_.set_icon_name(ui::icon::chevronDownFind);
    close_.set_icon_name(ui::icon::close);
    for (auto* b : {&previous_, &next_, &close_}) {
        b->set_has_frame(false);
        b->set_valign(Gtk::Align::CENTER);
    }
    previous_.signal_clicked().connect([this] { view_.store()->find(true); });
    next_.signal_clicked().connect([this] { view_.store()->find(false); });
    close_.signal_clicked().connect([this] { view_.store()->showFindBar = false; });
    append(icon_);
    append(field_);
    append(result_);
    append(previous_);
    append(next_);
    append(close_);
}

void FindBar::update() {
    auto store = view_.store();
    // Setting the text moves the cursor, so it is done only when the store's value really differs.
    // While the user types, the store already equals the field and the cursor stays put.
    if (field_.get_text().raw() != store->findText.get()) field_.set_text(store->findText.get());
    field_.set_placeholder_text(ui::text(view_.language(), "Find"));
    ui::setText(result_, store->findResult.get());
}

// ----- AI-question banner -----------------------------------------------------------------

AIQuestionBanner::AIQuestionBanner(BrowserView& view)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), view_(view) {
    add_css_class("morvela-ai-banner");
    for (auto* w : std::initializer_list<Gtk::Widget*>{this}) {
        w->set_margin(0);
    }
    text_.set_use_markup(false);
    // A long question is cut with an ellipsis and kept to one line, so it cannot make the banner
    // taller.
    text_.set_ellipsize(Pango::EllipsizeMode::END);
    text_.set_single_line_mode(true);
    text_.set_xalign(0);
    text_.set_hexpand(true);
    text_.set_margin_start(8);
    text_.set_margin_top(8);
    text_.set_margin_bottom(8);
    copy_.set_valign(Gtk::Align::CENTER);
    close_.set_icon_name(ui::icon::close);
    close_.set_valign(Gtk::Align::CENTER);
    close_.set_margin_end(8);
    copy_.signal_clicked().connect([this] {
        auto clipboard = get_clipboard();
        // The text comes from the store and not from the label, so the clipboard gets the whole
        // question without the "Question for" prefix or the ellipsis.
        clipboard->set_text(view_.store()->pendingAIPrompt.get());
    });
    // An empty prompt stands for no pending question, so closing also discards the text that the
    // copy button would use.
    close_.signal_clicked().connect([this] { view_.store()->pendingAIPrompt = std::string(); });
    append(text_);
    append(copy_);
    append(close_);
}

void AIQuestionBanner::update() {
    auto store = view_.store();
    const std::string language = view_.language();
    // The provider is read at each update, so the name in the banner follows a change of provider
    // while the question stays the same.
    ui::setText(text_, tr(language, "Question for ", "Вопрос для ") +
                       displayName(store->sessionSearch->provider.get()) + ": " +
                       store->pendingAIPrompt.get());
    copy_.set_label(tr(language, "Copy question", "Скопировать вопрос"));
    ui::setTooltip(copy_, tr(language, "Paste the question into the AI service and submit it there",
                             "Вставьте вопрос в ИИ-сервис и отправьте его там"));
}

}  // namespace morvela
