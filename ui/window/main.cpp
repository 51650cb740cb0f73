#include <cstdio>
#include <cstdlib>

#include "platform/startup.hpp"
#include "ui/window/engine_module.hpp"
#include "ui/window/first_frame.hpp"
#include "ui/window/kestrowane_app.hpp"

int main(int argc, char** argv) {
    morvela::StartupTimeline::mark("main");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        std::fprintf(stderr, "Morvela needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n");
        return 1;
    }
    // Until the first window has drawn, only what that frame needs runs; the rest waits.
    morvela::StartupGate::hold();
    // Before GTK opens the display, which already loads OpenGL when it may use it.
    morvela::chooseRendererBeforeDisplay();
    // Every tab of every window renders through WebKitGTK, loaded when first needed (at the
    // latest on the idle turn after the first frame).
    morvela::loadWebEngineWhenNeeded();
    auto app = morvela::KestrowaneApp::create();
    return app->run(argc, argv) == 0 ? 0 : 1;
}
