// The rules and texts of the workspace sheet and of its multi-screen panels that need no
// widgets: which profile names may be saved, the texts a finished run shows, the panels' grid
// arithmetic, how a panel reads its address field, and where new panels start.
#pragma once

#include <optional>
#include <string>

#include "core/url.hpp"
#include "workspace/work_profiles.hpp"

namespace morvela {

// Whether "Save & select" may store a profile named `name`: something is left once spaces, tabs
// and the other Unicode space separators are removed from both ends (a line break counts as
// something). The name itself is stored as typed.
bool workspaceProfileNameUsable(const std::string& name);

// What the workspace sheet shows after "Save & select": "Profile saved." only when the list
// reached the keyring (with a note when an undecodable list was kept aside first), "Profile could
// not be saved." otherwise.
std::string workspaceProfileSaveText(const WorkProfiles::Write& written, const std::string& language);
// After "Delete" failed to store the list.
std::string workspaceProfileDeleteFailedText(const std::string& language);
// The note that the undecodable list was copied to the keyring account `account`.
std::string workspaceProfileKeptAsideText(const std::string& account, const std::string& language);
// What the sheet says when it opens on a list it could not read (empty for a list it read).
std::string workspaceProfileListText(WorkProfiles::ListState state, const std::string& language);

// What the workspace sheet shows after a run wrote `count` fields:
// "Updated <n> field(s). Review and submit yourself." / "Обновлено полей: <n>. ...".
std::string workspaceSheetSuccessText(int count, const std::string& language);
// What a panel shows after its run wrote `count` fields: "Updated: <n>. Review the draft.".
std::string workspacePaneSuccessText(int count, const std::string& language);

namespace WorkspacePanelsGrid {

inline constexpr int kMinCount = 1;
inline constexpr int kMaxCount = 9;
// The sheet opens with this many panels.
inline constexpr int kInitialCount = 4;
inline constexpr double kMinColumnWidth = 280;
inline constexpr double kMinPanelHeight = 260;

struct Layout {
    int columns = 1;
    int rows = 1;
    double columnWidth = kMinColumnWidth;  // every panel is exactly this wide
    double panelHeight = kMinPanelHeight;  // and exactly this high
    bool operator==(const Layout&) const = default;
};

// The grid of `count` panels (clamped to 1...9) in a panel area of `width` x `height` points:
// one column for one panel, three above four panels, two otherwise; as many rows as needed;
// the area shared out less its margins, but never below 280 x 260 points a panel (the area
// then scrolls).
Layout layout(int count, double width, double height);

}  // namespace WorkspacePanelsGrid

// The address a panel loads for the text of its address field: trimmed of white space and line
// breaks, "https://" put in front when it has no "://", and then only when it parses (with no
// white space left inside) and its scheme is written exactly "http" or "https" (so "HTTPS://..."
// and "ftp://..." give nothing).
std::optional<Url> workspacePaneAddress(const std::string& typed);

// Where every new panel starts: the user default "workspacePanelsStartURL" when it is an https
// address (plain http only for a loopback host, which the tests use), the product's home page
// otherwise.
inline constexpr const char* kWorkspacePanelsStartDefaultsKey = "workspacePanelsStartURL";
inline constexpr const char* kWorkspacePanelsDefaultStart = "https://morvela.app/";
Url workspacePanelsStartAddress();

}  // namespace morvela
