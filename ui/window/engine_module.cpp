#include "ui/window/engine_module.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/browser_engine.hpp"
#include "platform/startup.hpp"

namespace morvela {

namespace {

constexpr const char* kModuleFile = "libmorvela-webkit.so";
constexpr const char* kInstallSymbol = "morvela_install_web_engine";

// The folder of the running executable, as the kernel knows it: never the working folder or a
// search path, so no other file can stand in for the module.
std::filesystem::path executableFolder() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

void loadModule() {
    const auto folder = executableFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "Morvela: the web engine cannot be loaded: the program's folder is unknown.\n");
        return;
    }
    const std::string path = (folder / kModuleFile).string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "Morvela: the web engine cannot be loaded: %s\n", dlerror());
        return;
    }
    auto install = reinterpret_cast<void (*)()>(dlsym(module, kInstallSymbol));
    if (!install) {
        std::fprintf(stderr, "Morvela: %s has no %s.\n", path.c_str(), kInstallSymbol);
        return;
    }
    // The module stays loaded for the life of the process.
    install();
    StartupTimeline::mark("engine-loaded");
}

}  // namespace

void loadWebEngineWhenNeeded() { setWebEngineLoader(loadModule); }

}  // namespace morvela
