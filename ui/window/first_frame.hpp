// The start of the application's first window: the toolkit renderer chosen before any window
// exists, and the work held back until that window has drawn its first frame.
#pragma once

#include <gtk/gtk.h>

namespace morvela {

// Chooses GTK's renderer for this process from the facts of the system and the display (see
// RendererChoice); call before GTK opens the display. On software OpenGL, GTK draws with cairo
// and is told not to set up OpenGL at all: opening an X display with OpenGL in reach already
// loads Mesa and its code generator to pick a visual, the largest single cost of a start there.
// Web views then hand their pages over in shared memory instead of OpenGL textures.
void chooseRendererBeforeDisplay();

// Holds the start-up gate until `window` has drawn its first frame (or, should it never draw,
// for a few seconds), then runs the held work on the next idle turn and prepares the web engine.
// Records the timeline steps of the window on the way.
void releaseStartupAfterFirstFrame(GtkWidget* window);

}  // namespace morvela
