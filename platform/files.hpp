// Small file-system helpers shared by everything that persists: XDG folders, whole-file reads
// and atomic rewrites with restrictive permissions.
#pragma once

#include <optional>
#include <string>

namespace morvela::files {

// $XDG_CONFIG_HOME (or ~/.config), $XDG_DATA_HOME (or ~/.local/share), $XDG_CACHE_HOME
// (or ~/.cache); the user's Downloads folder from the XDG user-dirs configuration.
std::string configHome();
std::string dataHome();
std::string cacheHome();
std::string downloadsDirectory();

std::optional<std::string> readWhole(const std::string& path);

// Writes `contents` to a temporary file next to `path` with `mode`, flushes it and renames it
// over `path`, so readers see either the old or the new file. Returns false on any failure.
bool writeAtomically(const std::string& path, const std::string& contents, unsigned mode = 0600);

// Creates the folder and its parents; the last component gets `mode`. True when it exists after.
bool makeDirectories(const std::string& path, unsigned mode = 0700);

bool exists(const std::string& path);

// Moves a file that could not be read or decoded out of the way before it would be overwritten:
// to "<path>.corrupt", else "<path>.corrupt 2", "<path>.corrupt 3", ... (a name nothing uses yet).
// True when nothing is left at `path` afterwards (also when there was nothing there).
bool moveAside(const std::string& path);

}  // namespace morvela::files
