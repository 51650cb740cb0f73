// What a desktop entry or a command line really starts, read without running anything: the
// program behind "env" and its assignments, behind "sh -c 'exec …'", the application of
// "flatpak run", the snap of "/snap/bin/NAME". The capture monitor registers what this finds,
// and never a shell, an interpreter or a launcher: any process of those would count as the
// registered application.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvela {

struct LaunchTarget {
    enum class Kind {
        program,   // `value`: the executable's path (as written, or found in PATH)
        flatpak,   // `value`: the Flatpak application id
        snap,      // `value`: the snap's name
        launcher,  // `value`: the file name of a shell, interpreter or launcher that remains
        none,      // nothing that names a program
    };
    Kind kind = Kind::none;
    std::string value;
    bool operator==(const LaunchTarget&) const = default;
};

// Shells, interpreters and launchers: programs that only run other programs or scripts.
bool isLauncherName(std::string_view fileName);

// The target of an argument vector (a desktop entry's Exec, split into words).
LaunchTarget resolveCommand(std::vector<std::string> argv);
// The target of a command line, split as a shell would split it.
LaunchTarget resolveCommandLine(const std::string& line);
// The target of a desktop entry: its Exec, or its TryExec when it has no Exec; nothing when the
// file is no desktop entry.
LaunchTarget resolveDesktopEntry(const std::string& path);

}  // namespace morvela
