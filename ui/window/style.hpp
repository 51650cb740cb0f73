// The window's style sheet: bar backgrounds, the tab strip's blue, chip colours per traffic
// light, the start page's fixed light look. Colours that belong to the theme come from the
// theme's named colours, so the window follows a light or dark theme.
#pragma once

#include <string>

#include "analysis/records.hpp"

namespace morvela::ui {

// Installs the style sheet for the default display (once).
void installStyle();

// The style class that colours a status dot for `status` ("status-green", ...).
std::string statusClass(LightStatus status);

}  // namespace morvela::ui
