/*
 * Holds the table of known programs and decides whether a running application is one of them.
 * matchTool weighs one application against one table entry, from the strongest evidence to the
 * weakest: application id, application name, then the kernel's short name. The name tests rest on
 * processNameMatches, which compares whole names first and then runs of words. The first name
 * found is kept, and a tool that counts only while connected must pass one more test at the end.
 */
#include "protection/known_tools.hpp"

#include "analysis/text_ops.hpp"

namespace morvela {

namespace {

// Splits at every ASCII character that is not a letter or digit, so "xrdp-sesman" gives "xrdp" and
// "sesman". Bytes from 0x80 up count as letters, which keeps a multi-byte UTF-8 character in one
// piece; only ASCII letters are lower-cased here.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
            u >= 0x80) {
            word += static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            // A moved-from string has no guaranteed content, so it is emptied before the next word
            // is gathered.
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep
// references to its entries.
const std::vector<KnownTool>& knownTools() {
    // The remote-desktop detector reports the first entry that matches an application, so the
    // more precise entries come before the general ones.
    static const std::vector<KnownTool> table = {
        // Remote control, remote desktop and screen streaming.
        {"TeamViewer", "TeamViewer", {"teamviewer", "teamviewerd", "TeamViewer_Desktop"}, {}},
        {"AnyDesk", "AnyDesk", {"anydesk"}, {"com.anydesk.Anydesk"}},
        {"RustDesk", "RustDesk", {"rustdesk"}, {"com.rustdesk.RustDesk", "rustdesk"}},
        {"x11vnc", "x11vnc", {"x11vnc"}, {}},
        // RealVNC's "vncserver-x11" would otherwise be taken for TigerVNC's "vncserver".
        {"VNC", "VNC", {"wayvnc", "vino-server", "vncserver-x11", "vncserver-x11-core"}, {}},
        {"TigerVNC",
         "TigerVNC",
         {"Xvnc", "Xtigervnc", "x0vncserver", "x0tigervncserver", "vncserver", "tigervncserver",
          "vncsession"},
         {}},
        {"krfb", "krfb", {"krfb"}, {"org.kde.krfb"}},
        {"xrdp", "xrdp", {"xrdp", "xrdp-sesman", "xrdp-chansrv"}, {}},
        {"GNOME Remote Desktop", "GNOME Remote Desktop", {"gnome-remote-desktop-daemon"}, {}, true},
        {"NoMachine", "NoMachine", {"nxserver", "nxnode"}, {}},
        {"Chrome Remote Desktop",
         "Chrome Remote Desktop",
         {"chrome-remote-desktop-host", "chrome-remote-desktop"},
         {}},
        {"Sunshine", "Sunshine", {"sunshine"}, {"dev.lizardbyte.app.Sunshine"}},
        {"Parsec", "Parsec", {"parsecd"}, {"com.parsecgaming.parsec"}},
        // Broadcasting and meetings that the detector also reports.
        {"OBS Studio", "OBS Studio", {"obs"}, {"com.obsproject.Studio", "obs-studio"}},
        {"Zoom screen sharing", "Zoom", {"zoom", "ZoomLauncher"}, {"us.zoom.Zoom", "zoom-client"}},
        // Screen recording, screenshots and meetings.
        {"", "SimpleScreenRecorder", {"simplescreenrecorder"}, {}},
        {"", "Kooha", {"kooha"}, {"io.github.seadve.Kooha"}},
        {"", "wf-recorder", {"wf-recorder"}, {}},
        {"", "Peek", {"peek"}, {"com.uploadedlobster.peek"}},
        {"", "Kazam", {"kazam"}, {}},
        {"", "vokoscreenNG", {"vokoscreenNG"}, {"com.github.vkohaupt.vokoscreenNG"}},
        {"", "Spectacle", {"spectacle"}, {"org.kde.spectacle"}},
        {"", "Flameshot", {"flameshot"}, {"org.flameshot.Flameshot", "flameshot"}},
        {"", "ksnip", {"ksnip"}, {"org.ksnip.ksnip", "ksnip"}},
        {"", "Shutter", {"shutter"}, {}},
        {"", "GNOME Screenshot", {"gnome-screenshot"}, {"org.gnome.Screenshot"}},
        {"",
         "Microsoft Teams",
         {"teams-for-linux", "teams"},
         {"com.github.IsmaelMartinez.teams_for_linux", "teams-for-linux"}},
        {"", "Skype", {"skypeforlinux", "skype"}, {"com.skype.Client", "skype"}},
        {"",
         "Discord",
         {"discord", "DiscordPTB", "DiscordCanary"},
         {"com.discordapp.Discord", "discord"}},
        {"", "Slack", {"slack"}, {"com.slack.Slack", "slack"}},
        {"", "Webex", {"CiscoCollabHost", "webex"}, {}},
    };
    return table;
}

bool processNameMatches(std::string_view processName, std::string_view toolName,
                        bool isShortName) {
    if (processName.empty() || toolName.empty()) return false;
    const std::string process = text::lowercased(processName);
    const std::string tool = text::lowercased(toolName);
    if (process == tool) return true;
    // Only a name of full length can have been cut short. A shorter one is complete, so being the
    // start of a tool's name proves nothing and it must pass the word test below.
    if (isShortName && process.size() == kShortNameLength && tool.starts_with(process)) return true;
    const auto have = words(process);
    const auto want = words(tool);
    // An empty list of wanted words would match at the first position, so a tool name without
    // letters or digits is turned away here.
    if (want.empty() || want.size() > have.size()) return false;
    // Slides the wanted words along the process's words. For "obs-ffmpeg-mux" and "obs" there are
    // three positions to try, and the first one matches. The sum in the condition keeps the
    // comparison within the list.
    for (std::size_t i = 0; i + want.size() <= have.size(); ++i) {
        if (std::equal(want.begin(), want.end(), have.begin() + static_cast<std::ptrdiff_t>(i)))
            return true;
    }
    return false;
}

std::optional<std::string> matchTool(const KnownTool& tool, const RunningApplication& app,
                                     const ProcessList& processes) {
    std::optional<std::string> shown;
    // For another user's process the id and name are passed over, which leaves only the short name
    // to go by.
    if (!app.otherUser) {
        for (auto id : tool.applicationIds) {
            // Ids must be equal as a whole, ignoring case; no word matching is done on them. The
            // application's name is preferred for display, with its id standing in when the name
            // is empty.
            if (!app.identifier.empty() && text::lowercased(app.identifier) == text::lowercased(id))
                shown = app.name.empty() ? app.identifier : app.name;
        }
        for (auto name : tool.processNames) {
            if (!shown && processNameMatches(app.name, name)) shown = app.name;
        }
    }
    // The table's spelling stands in for a short name: the name it is the whole of (or the
    // start of) first, else one it has a run of words of.
    const std::string shortName = text::lowercased(app.shortName);
    // This separate pass finds the closest spelling. For the short name "xrdp-sesman" it gives
    // "xrdp-sesman", while the word test in the next loop would stop at "xrdp", which comes
    // earlier in the table.
    for (auto name : tool.processNames) {
        const std::string full = text::lowercased(name);
        if (!shown && !shortName.empty() &&
            (full == shortName ||
             (shortName.size() == kShortNameLength && full.starts_with(shortName)))) {
            shown = std::string(name);
        }
    }
    for (auto name : tool.processNames) {
        if (!shown && processNameMatches(app.shortName, name, true)) shown = std::string(name);
    }
    if (!shown) return std::nullopt;
    // Whether someone is connected is known only of the user's own processes.
    if (tool.onlyWhileConnected && (app.otherUser || !processes.holdsConnection(app.pid)))
        return std::nullopt;
    return shown;
}

}  // namespace morvela
