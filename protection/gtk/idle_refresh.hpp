// Coalesces change announcements into one redraw on the next idle turn. Announcements come
// before the change, so the redraw must not run inside them; destroying the helper cancels a
// pending redraw, so a widget that goes away is never called back.
#pragma once

#include <glibmm/main.h>

#include <functional>

namespace morvela {

class IdleRefresh {
public:
    explicit IdleRefresh(std::function<void()> redraw) : redraw_(std::move(redraw)) {}
    IdleRefresh(const IdleRefresh&) = delete;
    IdleRefresh& operator=(const IdleRefresh&) = delete;
    ~IdleRefresh() { pending_.disconnect(); }

    void schedule() {
        if (pending_.connected()) return;
        pending_ = Glib::signal_idle().connect([this] {
            redraw_();
            return false;
        });
    }

private:
    std::function<void()> redraw_;
    sigc::connection pending_;
};

}  // namespace morvela
