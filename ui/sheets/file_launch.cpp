#include "ui/sheets/file_launch.hpp"

#include <gio/gio.h>

namespace morvela {

namespace {

void launchDefault(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    // Asynchronous, so a slow application lookup never stalls the window; the outcome is ignored.
    g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
    g_free(uri);
    g_object_unref(file);
}

FileOpener& openerSlot() {
    static FileOpener opener = launchDefault;
    return opener;
}

}  // namespace

void setFileOpener(FileOpener opener) {
    openerSlot() = opener ? std::move(opener) : FileOpener(launchDefault);
}

void openLocalFile(const std::string& path) {
    if (path.empty() || path.front() != '/') return;
    openerSlot()(path);
}

}  // namespace morvela
