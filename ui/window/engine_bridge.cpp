#include "ui/window/engine_bridge.hpp"

// The window reaches the web views' own commands through the engine layer's services, so that this
// layer needs none of the web engine's code: it is loaded after the first window is drawn.
namespace morvela::ui {

void reloadOrStop(BrowserEngine& engine) {
    // The engine's loading flag is the web view's own.
    if (engine.webView() && engine.isLoading()) {
        engine.stopLoading();
    } else {
        engine.reload();
    }
}

void printPage(WebKitWebView* view, GtkWindow* parent) {
    if (!view) return;
    if (const auto& print = engineServices().print) print(view, parent);
}

void runEditCommand(WebKitWebView* view, EditingCommand command) {
    if (!view) return;
    if (const auto& edit = engineServices().edit) edit(view, command);
}

void runEditCommand(GtkWidget* focus, EditingCommand command) {
    // No web view exists before the engine has registered its type.
    const GType webView = g_type_from_name("WebKitWebView");
    for (GtkWidget* w = focus; w && webView; w = gtk_widget_get_parent(w)) {
        if (g_type_is_a(G_OBJECT_TYPE(w), webView)) {
            runEditCommand(reinterpret_cast<WebKitWebView*>(w), command);
            return;
        }
    }
    if (!focus) return;
    const char* action = "clipboard.copy";
    switch (command) {
        case EditingCommand::cut: action = "clipboard.cut"; break;
        case EditingCommand::copy: action = "clipboard.copy"; break;
        case EditingCommand::paste: action = "clipboard.paste"; break;
        case EditingCommand::selectAll: action = "selection.select-all"; break;
    }
    gtk_widget_activate_action(focus, action, nullptr);
}

void showDeveloperTools(WebKitWebView* view) {
    if (!view) return;
    if (const auto& inspect = engineServices().showDeveloperTools) inspect(view);
}

}  // namespace morvela::ui
