// The thin optional rows below the security bar: the analysis progress strip, the find bar and
// the AI-question banner.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinner.h>

#include <string>

namespace morvela {

class BrowserView;

// Shown while a scan runs: its message and Cancel, which only hides the strip.
class AnalysisProgress : public Gtk::Box {
public:
    explicit AnalysisProgress(BrowserView& view);
    void update();
    Gtk::Button& cancelButton() { return cancel_; }
    std::string messageText() const { return message_.get_text(); }

protected:
    void on_map() override;
    void on_unmap() override;

private:
    BrowserView& view_;
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Spinner spinner_;
    Gtk::Label message_;
    Gtk::Box spacer_;
    Gtk::Button cancel_;
    Gtk::ProgressBar bar_;
    guint tick_ = 0;
    gint64 lastPulse_ = 0;
};

// Search text in the active tab's page, with previous, next and close.
class FindBar : public Gtk::Box {
public:
    explicit FindBar(BrowserView& view);
    void update();
    Gtk::Entry& field() { return field_; }
    Gtk::Button& previousButton() { return previous_; }
    Gtk::Button& nextButton() { return next_; }
    Gtk::Button& closeButton() { return close_; }
    std::string resultText() const { return result_.get_text(); }

private:
    BrowserView& view_;
    Gtk::Image icon_;
    Gtk::Entry field_;
    Gtk::Label result_;
    Gtk::Button previous_, next_, close_;
};

// The question sent to an AI provider, with a button that copies it.
class AIQuestionBanner : public Gtk::Box {
public:
    explicit AIQuestionBanner(BrowserView& view);
    void update();
    std::string bannerText() const { return text_.get_text(); }
    Gtk::Button& copyButton() { return copy_; }
    Gtk::Button& closeButton() { return close_; }

private:
    BrowserView& view_;
    Gtk::Label text_;
    Gtk::Button copy_;
    Gtk::Button close_;
};

}  // namespace morvela
