/*
 * Covers two startup decisions: when deferred work may run, and which renderer to use. The gate
 * queues work while it is held and runs it on release; when it is not held, work runs immediately.
 * The renderer tests fill in a plain set of facts and compare the choice made from them, so no
 * display or GPU is needed. The last test checks the name matching on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/startup.hpp"

using namespace morvela;

TEST(StartupGate, HeldWorkWaitsAndRunsInOrderOnceReleased) {
    std::vector<std::string> ran;
    afterFirstFrame([&] { ran.push_back("open"); });
    EXPECT_EQ(ran, std::vector<std::string>{"open"});  // nothing holds the gate: at once

    ran.clear();
    // The gate is state shared by the whole process, so the test must release it again before it
    // ends.
    StartupGate::hold();
    afterFirstFrame([&] { ran.push_back("lookup"); });
    afterFirstFrame([&] {
        ran.push_back("scan");
        // Work queued while the held work runs does not wait for another frame.
        afterFirstFrame([&] { ran.push_back("nested"); });
    });
    afterFirstFrame([&] { ran.push_back("keyring"); });
    EXPECT_TRUE(ran.empty());
    StartupGate::release();
    EXPECT_FALSE(StartupGate::held());
    // "nested" comes before "keyring" because the gate already counts as open while the queue
    // runs: the inner call runs on the spot, inside "scan".
    EXPECT_EQ(ran, (std::vector<std::string>{"lookup", "scan", "nested", "keyring"}));

    StartupGate::release();  // a second release runs nothing again
    EXPECT_EQ(ran.size(), 4u);
}

TEST(RendererChoice, SoftwareOpenGLGetsTheCairoRenderer) {
    using R = RendererChoice;
    // Starts from a machine with a GPU device, so that the extension list decides unless a case
    // changes another fact.
    auto x11 = [](std::vector<std::string> extensions) {
        RendererFacts f;
        f.gpuDeviceNode = true;
        f.x11 = true;
        f.x11Extensions = std::move(extensions);
        return f;
    };
    auto wayland = [] {
        RendererFacts f;
        f.gpuDeviceNode = true;
        return f;
    };
    struct Case {
        const char* name;
        RendererFacts facts;
        R expected;
    };
    std::vector<Case> cases;
    cases.push_back({"X server with DRI3 and a GPU", x11({"GLX", "DRI3", "Present"}), R::toolkitDefault});
    cases.push_back({"X server with only DRI2", x11({"GLX", "DRI2"}), R::toolkitDefault});
    cases.push_back({"NVIDIA's own GLX", x11({"GLX", "NV-GLX"}), R::toolkitDefault});
    // A GPU device is present here too, but GLX without DRI2, DRI3 or NV-GLX beside it is not
    // enough.
    cases.push_back({"Xvfb: GLX without direct rendering", x11({"GLX", "MIT-SHM", "XTEST"}), R::cairo});
    cases.push_back({"Wayland with a render node", wayland(), R::toolkitDefault});
    {
        RendererFacts f = x11({"GLX"});
        f.gpuDeviceNode = false;
        cases.push_back({"no GPU device at all", f, R::cairo});
    }
    {
        RendererFacts f = wayland();
        f.gpuDeviceNode = false;
        cases.push_back({"Wayland without a render node", f, R::cairo});
    }
    for (const char* value : {"1", "true", "TRUE", "yes"}) {
        RendererFacts f = x11({"DRI3"});
        f.libglAlwaysSoftware = value;
        cases.push_back({"LIBGL_ALWAYS_SOFTWARE set", f, R::cairo});
    }
    // An empty value counts as switched off, just like "0" and "false".
    for (const char* value : {"0", "false", ""}) {
        RendererFacts f = x11({"DRI3"});
        f.libglAlwaysSoftware = value;
        cases.push_back({"LIBGL_ALWAYS_SOFTWARE switched off", f, R::toolkitDefault});
    }
    for (const char* driver : {"llvmpipe", "softpipe", "swrast"}) {
        // These facts alone would give the toolkit default, so the driver name is what changes the
        // result.
        RendererFacts f = wayland();
        f.galliumDriver = driver;
        cases.push_back({"GALLIUM_DRIVER names a software rasteriser", f, R::cairo});
    }
    {
        RendererFacts f = wayland();
        f.galliumDriver = "radeonsi";
        cases.push_back({"GALLIUM_DRIVER names a GPU driver", f, R::toolkitDefault});
    }
    for (const char* renderer : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer",
                                 "Mesa X11 swrast"}) {
        RendererFacts f = x11({"DRI3"});
        f.glRenderer = renderer;
        cases.push_back({"a known software GL renderer on a GPU machine", f, R::cairo});
    }
    // The AMD name contains "LLVM" as llvmpipe's does, so that word alone must not mark a renderer
    // as software. No GPU device and no extensions are given, and the hardware name still has to
    // win.
    for (const char* renderer : {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)",
                                 "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "NVIDIA GeForce GTX 1060/PCIe/SSE2"}) {
        RendererFacts f = x11({});
        f.gpuDeviceNode = false;
        f.glRenderer = renderer;
        cases.push_back({"a known hardware GL renderer decides over the other facts", f, R::toolkitDefault});
    }
    // Every other fact points to cairo. Even the value "cairo" must give userChoice, which keeps
    // the user's setting distinct from the program's own choice.
    for (const char* user : {"gl", "cairo", "ngl", "vulkan"}) {
        RendererFacts f = x11({});
        f.gpuDeviceNode = false;
        f.libglAlwaysSoftware = "1";
        f.gskRenderer = user;
        cases.push_back({"the user's GSK_RENDERER always wins", f, R::userChoice});
    }
    {
        // An empty value acts as if unset, so the missing extensions decide and give cairo.
        RendererFacts f = x11({});
        f.gskRenderer = "";
        cases.push_back({"an empty GSK_RENDERER chooses nothing", f, R::cairo});
    }
    for (const auto& c : cases) {
        // The case name is printed on failure, since all the cases share this one check.
        EXPECT_EQ(chooseRenderer(c.facts), c.expected) << c.name;
    }
}

TEST(RendererChoice, SoftwareRasteriserNames) {
    EXPECT_TRUE(namesSoftwareRasteriser("llvmpipe (LLVM 15.0.6, 256 bits)"));
    // Matching ignores case and finds the name anywhere in the text.
    EXPECT_TRUE(namesSoftwareRasteriser("Gallium 0.4 on SWRAST"));
    EXPECT_TRUE(namesSoftwareRasteriser("softpipe"));
    EXPECT_FALSE(namesSoftwareRasteriser("Mesa Intel(R) Xe Graphics (TGL GT2)"));
    // A virtual GPU driver that names real hardware is not software rendering.
    EXPECT_FALSE(namesSoftwareRasteriser("virgl (AMD Radeon RX 6600)"));
    EXPECT_FALSE(namesSoftwareRasteriser(""));
}
