// The look of the privacy controls (the screen-protection button, the media toggle): a small
// rounded box with a 12-point semibold label on one line, tinted in a given colour while
// selected; plus the style sheet of the shield and probe covers.
#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace morvela {

namespace PrivacyControlStyle {

inline constexpr const char* green = "#34c759";
inline constexpr const char* blue = "#007aff";

// Styles `button` (any widget drawn as a button) as a privacy control, tinted in `color` (a CSS
// colour) while `selected`. Call again whenever `selected` changes.
void apply(Gtk::Widget& button, bool selected, const std::string& color);

}  // namespace PrivacyControlStyle

// Installs the protection widgets' style sheet on the default display (once).
void installProtectionStyles();

// Hides a widget from (or shows it to) assistive technologies.
void setAccessibleHidden(Gtk::Widget& widget, bool hidden);

}  // namespace morvela
