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

void showDeveloperTools(WebKitWebView* view) {
    if (!view) return;
    if (WebKitWebInspector* inspector = webkit_web_view_get_inspector(view)) {
        webkit_web_inspector_show(inspector);
    }
}

}  // namespace morvela::ui
