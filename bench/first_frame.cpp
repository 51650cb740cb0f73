// Launches a program on the current X display and measures, from the launch, when its first
// large top-level window is mapped and when that window first shows drawn content. Used by
// bench/startup.sh to time any browser the same way from the outside, whatever toolkit it uses.
//
// "Drawn" means: the X server reported damage on the mapped window (something was rendered into
// it) and a read-back of the window is not all black (an unpainted window on Xvfb reads back as
// black). A page that is all white (about:blank in a browser without its own bars) counts as
// drawn; the colour count printed with the frame tells a real frame from such a blank one.
//
// Xvfb runs no window manager, so nothing gives a new window the keyboard focus; the probe does
// what a window manager does when the main window maps: it focuses it (for every program alike).
//
//   bench_first_frame [--timeout S] [--settle MS] [--shot PREFIX] -- program args...
//
// --shot saves the window as PREFIX-first.ppm at its first drawn frame and PREFIX-settled.ppm
// at the end of the settle time.
//
// Prints one line: "map_ms=... frame_ms=... frame_colours=... colours=... width=... height=..."
// (distinct colours, capped at 64, in the first frame and at the end of the settle time).
// The program runs in its own process group, which is ended (TERM, then KILL) before exit.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Distinct colours in a sample of the window's pixels (every 4th pixel of every 4th row), up
// to a small cap; 1 means the window is a single colour. `black` tells whether that colour is
// black.
int sampleColours(Display* dpy, Window w, int width, int height, const char* shot, bool* black = nullptr) {
    XImage* image = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return 0;
    std::unordered_set<unsigned long> colours;
    for (int y = 0; y < height && colours.size() < 64; y += 4) {
        for (int x = 0; x < width && colours.size() < 64; x += 4) colours.insert(XGetPixel(image, x, y));
    }
    if (shot) {
        if (FILE* f = std::fopen(shot, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", width, height);
            std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    row[static_cast<size_t>(x) * 3 + 0] = static_cast<unsigned char>((p & image->red_mask) >> 16);
                    row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>((p & image->green_mask) >> 8);
                    row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(p & image->blue_mask);
                }
                std::fwrite(row.data(), 1, row.size(), f);
            }
            std::fclose(f);
        }
    }
    if (black) *black = colours.size() == 1 && (*colours.begin() & 0xffffff) == 0;
    XDestroyImage(image);
    return static_cast<int>(colours.size());
}

void endGroup(pid_t pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            kill(-pid, SIGKILL);  // helpers of the group (web processes) that outlived it
            return;
        }
        usleep(50 * 1000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    double timeoutS = 20;
    int settleMs = 1500;
    const char* shot = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc) timeoutS = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--settle") && i + 1 < argc) settleMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) shot = argv[++i];
        else if (!std::strcmp(argv[i], "--")) { ++i; break; }
        else break;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: %s [--timeout S] [--settle MS] [--shot PREFIX] -- program args...\n", argv[0]);
        return 2;
    }

    // Windows come and go while we look at them; a request on a vanished one is not fatal.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execvp(argv[i], argv + i);
        _exit(127);
    }
    setpgid(pid, pid);

    // Damage is watched from creation on, so no drawing between map and our request is missed.
    std::set<Window> watched;
    std::set<Window> mapped;
    double mapMs = -1, frameMs = -1;
    int frameColours = 0;
    Window frameWindow = 0;
    int width = 0, height = 0;
    const int fd = ConnectionNumber(dpy);

    auto large = [&](Window w, int* wOut, int* hOut) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, w, &a)) return false;
        *wOut = a.width;
        *hOut = a.height;
        return a.width >= 400 && a.height >= 300 && !a.override_redirect;
    };

    while (frameMs < 0) {
        if (msSince(t0) > timeoutS * 1000) break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "the program ended before drawing a window\n");
            return 1;
        }
        if (!XPending(dpy)) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            timeval tv{0, 20 * 1000};
            select(fd + 1, &set, nullptr, nullptr, &tv);
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == CreateNotify) {
            if (!ev.xcreatewindow.override_redirect && watched.insert(ev.xcreatewindow.window).second) {
                XDamageCreate(dpy, ev.xcreatewindow.window, XDamageReportNonEmpty);
            }
        } else if (ev.type == MapNotify) {
            int w = 0, h = 0;
            if (watched.count(ev.xmap.window) && large(ev.xmap.window, &w, &h)) {
                mapped.insert(ev.xmap.window);
                if (mapMs < 0) {
                    mapMs = msSince(t0);
                    XSetInputFocus(dpy, ev.xmap.window, RevertToParent, CurrentTime);
                }
            }
        } else if (ev.type == damageEvent + XDamageNotify) {
            auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            XDamageSubtract(dpy, d->damage, None, None);
            if (!mapped.count(d->drawable)) continue;
            const double at = msSince(t0);
            int w = 0, h = 0;
            if (!large(d->drawable, &w, &h)) continue;
            bool black = true;
            const std::string first = shot ? std::string(shot) + "-first.ppm" : std::string();
            const int colours = sampleColours(dpy, d->drawable, w, h, shot ? first.c_str() : nullptr, &black);
            if (colours > 0 && !black) {
                frameMs = at;
                frameColours = colours;
                frameWindow = d->drawable;
                width = w;
                height = h;
            }
        }
    }

    int colours = 0;
    if (frameMs >= 0) {
        usleep(static_cast<useconds_t>(settleMs) * 1000);
        int w = 0, h = 0;
        if (large(frameWindow, &w, &h)) {
            width = w;
            height = h;
        }
        const std::string settled = shot ? std::string(shot) + "-settled.ppm" : std::string();
        colours = sampleColours(dpy, frameWindow, width, height, shot ? settled.c_str() : nullptr);
    }
    endGroup(pid);
    std::printf("map_ms=%.1f frame_ms=%.1f frame_colours=%d colours=%d width=%d height=%d\n", mapMs, frameMs,
                frameColours, colours, width, height);
    XCloseDisplay(dpy);
    return frameMs >= 0 ? 0 : 1;
}
