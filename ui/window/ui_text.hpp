// Texts of the window that are written once in English and looked up by that wording: the
// application's string table gives their Russian form. Also the icon names the window uses.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace morvela::ui {

// The text in the interface language: the Russian form from the string table for "ru" (the
// English wording itself when the table has none), the English wording otherwise.
std::string text(std::string_view language, std::string_view english);

// Russian forms that a view keeps next to its own texts, looked up before the window's table.
using RussianTable = std::map<std::string_view, std::string_view>;
std::string text(std::string_view language, std::string_view english, const RussianTable& own);

// Doubles every "_" so a menu label shows it instead of taking it as a mnemonic mark.
std::string escapeMnemonic(std::string_view label);

// "<n>%" as the window writes whole percentages.
std::string percentText(long n);

// Icons of the installed icon theme that stand for the window's symbols.
namespace icon {
inline constexpr const char* back = "go-previous-symbolic";
inline constexpr const char* forward = "go-next-symbolic";
inline constexpr const char* reload = "view-refresh-symbolic";
inline constexpr const char* stop = "process-stop-symbolic";
inline constexpr const char* close = "window-close-symbolic";
inline constexpr const char* home = "go-home-symbolic";
inline constexpr const char* lock = "channel-secure-symbolic";
inline constexpr const char* warning = "dialog-warning-symbolic";
inline constexpr const char* starFilled = "starred-symbolic";
inline constexpr const char* starEmpty = "non-starred-symbolic";
inline constexpr const char* person = "avatar-default-symbolic";
inline constexpr const char* mediaBlocked = "audio-volume-muted-symbolic";
inline constexpr const char* mediaOn = "audio-volume-high-symbolic";
inline constexpr const char* settings = "emblem-system-symbolic";
inline constexpr const char* more = "view-more-symbolic";
inline constexpr const char* asleep = "weather-clear-night-symbolic";
inline constexpr const char* globe = "web-browser-symbolic";
inline constexpr const char* plus = "list-add-symbolic";
inline constexpr const char* chevronLeft = "pan-start-symbolic";
inline constexpr const char* chevronRight = "pan-end-symbolic";
inline constexpr const char* chevronDown = "pan-down-symbolic";
inline constexpr const char* chevronUp = "go-up-symbolic";
inline constexpr const char* chevronDownFind = "go-down-symbolic";
inline constexpr const char* shield = "security-medium-symbolic";
inline constexpr const char* recording = "media-record-symbolic";
inline constexpr const char* screenClean = "security-high-symbolic";
inline constexpr const char* networkVPN = "network-vpn-symbolic";
inline constexpr const char* network = "network-workgroup-symbolic";
inline constexpr const char* alarm = "security-low-symbolic";
inline constexpr const char* find = "edit-find-symbolic";
}  // namespace icon

}  // namespace morvela::ui
