/*
 * Finds a resource by trying each folder in order, so a generated file hides a source file of the
 * same name.
 */
#include "platform/resources.hpp"

#include <filesystem>

namespace morvela::resources {

std::vector<std::string> searchPath() {
    return {MORVELA_GENERATED_RESOURCE_DIR, MORVELA_RESOURCE_DIR};
}

std::optional<std::string> locate(const std::string& name, const std::vector<std::string>& folders) {
    if (name.empty()) return std::nullopt;
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code error;
        // With an error code passed in, a missing folder counts as not found and the search goes
        // on instead of throwing.
        if (std::filesystem::is_regular_file(path, error)) return path.string();
    }
    return std::nullopt;
}

std::optional<std::string> locate(const std::string& name) { return locate(name, searchPath()); }

}  // namespace morvela::resources
