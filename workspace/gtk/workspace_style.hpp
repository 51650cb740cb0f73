// The few looks of the workspace sheets that the window's style sheet does not have.
#pragma once

namespace morvela {

// Installs, once for the default display: "morvela-workspace-border", the thin frame in the
// secondary colour at 30 % that the notes editor and every panel wear.
void installWorkspaceStyle();

}  // namespace morvela
