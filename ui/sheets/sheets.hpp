// Registers the builders of every sheet view with the window's sheet presentation.
#pragma once

namespace morvela {

// Called once when the application starts, before any window is built.
void registerSheets();

}  // namespace morvela
