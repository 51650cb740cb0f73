// Whether the application has a browser window open. The application keeps running without
// one, and the periodic work whose only use is what windows show (public-IP lookups, process
// scans, the screen-protection refresh, memory reclaim passes) stops meanwhile and starts again
// with the next window. Without an application telling otherwise (tools, display-free tests) a
// window counts as open.
#pragma once

#include <functional>

#include "platform/observable.hpp"

namespace morvela::WindowPresence {

bool anyOpen();
// The application, whenever a window opens or closes. Subscribers hear only real changes.
void setAnyOpen(bool open);
// Every later change.
Subscription onChange(std::function<void(bool)> fn);

}  // namespace morvela::WindowPresence
