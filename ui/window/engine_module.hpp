// The application's web engine lives in a module of its own, next to the executable, so that the
// web engine's libraries (a hundred or so) are read after the first window is drawn rather than
// before main() runs. Programs linked with the engine layer (tests, benchmarks) don't use this.
#pragma once

namespace morvela {

// Sets the core's engine loader to load the module and install the engine layer from it.
void loadWebEngineWhenNeeded();

}  // namespace morvela
