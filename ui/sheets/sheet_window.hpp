// How a browser window presents a sheet: a modal window of its own, transient for the browser
// window, whose content is redrawn from the window's state while it is open. Closing it, by its
// own button or by the window manager, runs the dismissal once, which sets the store's binding
// back to none.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/app_language.hpp"

namespace morvela {

class BrowserView;
class ScreenPrivacyShield;

// The content of one sheet. `update` redraws it from the window's current state; `dismiss` is the
// sheet's dismiss action (set by the presenting window).
class SheetView : public Gtk::Box {
public:
    SheetView() : Gtk::Box(Gtk::Orientation::VERTICAL) {}
    virtual void update(BrowserView& view) = 0;
    // The window title in the interface language.
    virtual std::string title(const std::string& language) const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The button that Return presses, if any.
    virtual Gtk::Widget* defaultWidget() { return nullptr; }
    // Whether the user's dismissal gestures (Escape, the window manager's close) may close the
    // sheet now. A sheet that must be confirmed first answers false until it has been; its own
    // buttons still close it through `dismiss`.
    virtual bool canDismiss() const { return true; }

    std::function<void()> dismiss;
};

// The sheet footer: a flexible space, then "Close", the default button, which dismisses.
class SheetFooter : public Gtk::Box {
public:
    explicit SheetFooter(SheetView& sheet);
    void update(const std::string& language);
    Gtk::Button& closeButton() { return close_; }

private:
    Gtk::Box spacer_;
    Gtk::Button close_;
};

class SheetWindow : public Gtk::Window {
public:
    SheetWindow(Gtk::Window& parent, std::unique_ptr<SheetView> content,
                std::function<std::string()> language, std::function<void()> onDismiss);
    ~SheetWindow() override;

    SheetView& content() { return *content_; }
    // Redraws the content and the title.
    void update(BrowserView& view, const std::string& language);
    // Closes the sheet as its own Close button does.
    void dismiss();
    bool dismissed() const { return dismissed_; }

private:
    std::unique_ptr<SheetView> content_;
    ScreenPrivacyShield* shield_ = nullptr;
    std::function<std::string()> language_;
    std::function<void()> onDismiss_;
    bool dismissed_ = false;
};

// Builders of the sheet views behind `BrowserStore.sheet`, registered by the sheets as they are
// built. A value without a builder presents nothing.
using SheetBuilder = std::function<std::unique_ptr<SheetView>(BrowserView&)>;
void registerSheetView(PresentedSheet sheet, SheetBuilder builder);
const SheetBuilder* sheetBuilder(PresentedSheet sheet);

}  // namespace morvela
