// The capture, meeting, streaming and remote-control programs that Linux users run, as the
// capture monitor and the remote-desktop detector recognise them: by the names of their
// processes and by their Flatpak application ids and snap names. One table serves both: a tool
// with both display names is reported in both places (a remote-control session shares the
// screen, so it also hides window content).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_list.hpp"

namespace morvela {

struct KnownTool {
    std::string_view remoteName;   // the remote-desktop detector's display name; empty: not one
    std::string_view captureName;  // the capture monitor's display name; empty: not one
    std::vector<std::string_view> processNames;
    std::vector<std::string_view> applicationIds;  // Flatpak application ids and snap names
    // Counts only while one of its processes serves a connection: a desktop-sharing service
    // that a desktop keeps running whether or not anyone is connected.
    bool onlyWhileConnected = false;
};

// In the order the remote-desktop detector tries them.
const std::vector<KnownTool>& knownTools();

// Whether a process known by `processName` runs the program `toolName`, ignoring case: the
// whole name, or a run of its words (split at everything but letters and digits), so
// "xrdp-sesman" runs "xrdp" and "obs-ffmpeg-mux" runs "obs", while "xfce4-screenshooter" runs
// neither "screenshot" nor "shooter". A kernel short name (`isShortName`) of full length may be
// the start of a longer program name ("gnome-remote-de").
bool processNameMatches(std::string_view processName, std::string_view toolName,
                        bool isShortName = false);

// The name under which `app` is `tool`, or nothing: the application's own name when its
// executable or its id matched; the table's spelling when only the kernel's short name did (it
// may be cut short, and it is all that is known of another user's process).
std::optional<std::string> matchTool(const KnownTool& tool, const RunningApplication& app,
                                     const ProcessList& processes);

}  // namespace morvela
