// Where the browser finds its resource files: page scripts, their data and documents.
//
// Some resources are made by the build (the page-analysis bundle is joined from its parts);
// the others are read as they stand in the source tree. A resource is looked up by its file
// name in each folder of the search path in turn.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvela::resources {

// The folders searched, in order: the build's generated resources, then the source resources.
std::vector<std::string> searchPath();

// The path of the first file named `name` in `folders`; nothing when none has it.
std::optional<std::string> locate(const std::string& name, const std::vector<std::string>& folders);

// The path of the resource `name` ("veritaglass-bundle.js", "workspace-policy.js") in the
// search path; nothing when no folder has it.
std::optional<std::string> locate(const std::string& name);

}  // namespace morvela::resources
