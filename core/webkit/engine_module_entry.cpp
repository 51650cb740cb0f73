// The entry point of the engine module the application loads at run time (see
// ui/window/engine_module.hpp).
#include "core/webkit/webkit_engine.hpp"

extern "C" __attribute__((visibility("default"))) void morvela_install_web_engine() {
    morvela::installWebKitEngine();
}
