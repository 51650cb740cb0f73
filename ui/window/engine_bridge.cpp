#include "ui/window/engine_bridge.hpp"

namespace morvela::ui {

void reloadOrStop(BrowserEngine& engine) {
    WebKitWebView* view = static_cast<WebKitWebView*>(engine.webView());
    if (view && webkit_web_view_is_loading(view)) {
        engine.stopLoading();
    } else {
        engine.reload();
    }
}

void printPage(WebKitWebView* view, GtkWindow* parent) {
    if (!view) return;
    WebKitPrintOperation* op = webkit_print_operation_new(view);
    // A started print job keeps the operation until it has finished; a cancelled dialog does not.
    if (webkit_print_operation_run_dialog(op, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* o, gpointer) {
                             g_object_unref(o);
                         }), nullptr);
    } else {
        g_object_unref(op);
    }
}

void runEditCommand(WebKitWebView* view, EditCommand command) {
    if (!view) return;
    const char* name = WEBKIT_EDITING_COMMAND_COPY;
    switch (command) {
        case EditCommand::cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
        case EditCommand::copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
        case EditCommand::paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
        case EditCommand::selectAll: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    }
    webkit_web_view_execute_editing_command(view, name);
}

void runEditCommand(GtkWidget* focus, EditCommand command) {
    for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w)) {
        if (WEBKIT_IS_WEB_VIEW(w)) {
            runEditCommand(WEBKIT_WEB_VIEW(w), command);
            return;
        }
    }
    if (!focus) return;
    const char* action = "clipboard.copy";
    switch (command) {
        case EditCommand::cut: action = "clipboard.cut"; break;
        case EditCommand::copy: action = "clipboard.copy"; break;
        case EditCommand::paste: action = "clipboard.paste"; break;
        case EditCommand::selectAll: action = "selection.select-all"; break;
    }
    gtk_widget_activate_action(focus, action, nullptr);
}

void showDeveloperTools(WebKitWebView* view) {
    if (!view) return;
    if (WebKitWebInspector* inspector = webkit_web_view_get_inspector(view)) {
        webkit_web_inspector_show(inspector);
    }
}

}  // namespace morvela::ui
