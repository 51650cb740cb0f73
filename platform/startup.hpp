// What happens while the browser starts: the work that the first drawn window need not wait
// for, the choice of the toolkit's renderer, and the start-up timeline.
//
// Work that can wait (the first public-address lookup, the first process scans, the keyring read
// behind the AI gate, the hosts check, preparing the web engine) goes through `afterFirstFrame`.
// The application holds the gate from its start until its first window has drawn a frame, then
// runs the queued work in the order it was queued. Where nothing holds the gate (tests, tools),
// the work runs at once, exactly where it is asked for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvela {

namespace StartupGate {
// From now on `afterFirstFrame` queues its work until `release`.
void hold();
bool held();
// Runs the queued work in order (work it queues in turn runs at once) and opens the gate for
// good. Does nothing when the gate is open.
void release();
}  // namespace StartupGate

// Runs `work` now, or after the first frame while the start-up gate is held.
void afterFirstFrame(std::function<void()> work);

// The toolkit's renderer for the windows of this process.
//
// GTK draws through OpenGL by default. Where that OpenGL is Mesa's software rasteriser
// (llvmpipe, softpipe, swrast: virtual machines, remote desktops, X servers without direct
// rendering such as Xvfb), compiling GTK's shaders on the processor costs more than a second at
// start and the rasteriser's buffers keep growing with use, while GTK's cairo renderer draws the
// same window with none of that. The decision is made before the first window exists, from
// facts that cost almost nothing to gather, so no OpenGL library is loaded to make it:
// - the user's own GSK_RENDERER always wins;
// - Mesa's switches that force software rendering (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER);
// - without a GPU device node (/dev/dri/renderD*, /dev/nvidia*) there is nothing but software;
// - on X11, a server that offers neither DRI3 nor DRI2 nor NVIDIA's GLX gives no direct
//   rendering to its clients (Xvfb, Xvnc, most remote X servers), so Mesa rasterises in software;
// - a GL renderer string already known for this display decides by its name.
// What these facts cannot see: a device node whose GPU Mesa has no driver for (it falls back to
// llvmpipe). There the toolkit's default stays, as without this choice.
struct RendererFacts {
    std::optional<std::string> gskRenderer;         // GSK_RENDERER
    std::optional<std::string> libglAlwaysSoftware;  // LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> galliumDriver;        // GALLIUM_DRIVER
    bool gpuDeviceNode = false;                      // /dev/dri/renderD* or /dev/nvidia*
    bool x11 = false;                                // the display is an X11 one
    std::vector<std::string> x11Extensions;          // the X server's extensions (X11 only)
    std::optional<std::string> glRenderer;           // a GL renderer string known for this display
};

enum class RendererChoice {
    userChoice,      // GSK_RENDERER is set: left alone
    toolkitDefault,  // hardware OpenGL as far as we can tell: GTK's default renderer
    cairo,           // software OpenGL: GTK's cairo renderer
};

// Whether a GL renderer string names one of Mesa's software rasterisers.
bool namesSoftwareRasteriser(std::string_view glRenderer);
RendererChoice chooseRenderer(const RendererFacts& facts);
// The facts of this process that need no display: the environment and the device nodes.
RendererFacts rendererFactsFromSystem();
const char* rendererChoiceName(RendererChoice choice);

// The start-up timeline, printed on standard error when MORVELA_STARTUP_TIMELINE is set: each
// step's time in milliseconds since the process started.
namespace StartupTimeline {
bool enabled();
// Records `step` now (only the first time a step is named).
void mark(const std::string& step);
// Milliseconds since the process started (the kernel's start time, 10 ms resolution).
double sinceProcessStart();
// Prints the steps recorded so far as one line and stops recording.
void print(const std::string& extra = {});
}  // namespace StartupTimeline

}  // namespace morvela
