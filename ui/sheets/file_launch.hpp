// Opening a local file of the browser's own (a finished download, a bundled document) with the
// user's default application for its type. Only paths the browser itself produced come here,
// never an address a page supplied. Replaceable for tests, so they launch nothing.
#pragma once

#include <functional>
#include <string>

namespace morvela {

using FileOpener = std::function<void(const std::string& path)>;
// An empty opener restores the default application launch.
void setFileOpener(FileOpener opener);
// Asks the default application to open the file at the absolute `path`; a relative path is
// refused. Whether the launch succeeds is not reported.
void openLocalFile(const std::string& path);

}  // namespace morvela
