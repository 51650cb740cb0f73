// The start of the application's first window: the toolkit renderer chosen before any window
// exists, and the work held back until that window has drawn its first frame.
#pragma once

#include <gtk/gtk.h>

namespace morvela {

// Chooses GTK's renderer for this process from the facts of the display (see RendererChoice);
// call once GTK has opened the display and before the first window is realized.
void chooseRendererBeforeFirstWindow(GdkDisplay* display);

// Holds the start-up gate until `window` has drawn its first frame (or, should it never draw,
// for a few seconds), then runs the held work on the next idle turn and prepares the web engine.
// Records the timeline steps of the window on the way.
void releaseStartupAfterFirstFrame(GtkWidget* window);

}  // namespace morvela
