/*
 * Keeps one process-wide flag and emits its signal after updating the flag, so a subscriber that
 * calls anyOpen already reads the new value.
 */
#include "platform/window_presence.hpp"

namespace morvela::WindowPresence {

namespace {
struct State {
    bool open = true;
    Signal<bool> changed;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

bool anyOpen() { return state().open; }

void setAnyOpen(bool open) {
    if (state().open == open) return;
    state().open = open;
    state().changed.emit(open);
}

Subscription onChange(std::function<void(bool)> fn) { return state().changed.connect(std::move(fn)); }

}  // namespace morvela::WindowPresence
