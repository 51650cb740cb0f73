// What the window asks of a tab's web view directly: the widget to place, whether it is loading,
// printing and the developer tools.
#pragma once

#include <memory>

#include <webkit/webkit.h>

#include "core/browser_engine.hpp"

namespace morvela::ui {

// The engine's web view, or null when the engine has none.
inline WebKitWebView* webViewOf(const std::shared_ptr<BrowserEngine>& engine) {
    return engine ? static_cast<WebKitWebView*>(engine->webView()) : nullptr;
}

// Stops a load the web view itself reports as running, otherwise reloads.
void reloadOrStop(BrowserEngine& engine);
// Opens the print dialog for the page, over `parent`.
void printPage(WebKitWebView* view, GtkWindow* parent);
// Opens the web inspector of the page.
void showDeveloperTools(WebKitWebView* view);

// Runs `command` where the keyboard focus is: inside a web view through the page's editing
// commands, elsewhere (a text field, selectable text) through the widget's own clipboard and
// selection actions. A widget without such actions ignores it.
void runEditCommand(GtkWidget* focus, EditingCommand command);
// The same on a page that has no focus inside it.
void runEditCommand(WebKitWebView* view, EditingCommand command);

}  // namespace morvela::ui
