/*
 * Looks up interface wording by its English text and prepares strings for display. Languages other
 * than Russian get the English text back unchanged; for Russian, a caller's own table is tried
 * first, then the shared one, and a missing entry falls back to English.
 */
#include "ui/window/ui_text.hpp"

#include <map>

#include "core/app_language.hpp"

namespace morvela::ui {

namespace {

// The string table: English wording -> Russian form.
const std::map<std::string_view, std::string_view>& russianTable() {
    // Built on the first Russian lookup. Keys and values are views of string literals, so they
    // stay valid for the whole run; do not add views of temporary strings. A key must match the
    // caller's text exactly, including the single "…" character, or the English wording appears
    // without any error.
    static const std::map<std::string_view, std::string_view> table = {
        // Navigation bar
        {"Site security information", "Сведения о безопасности сайта"},
        {"Search or enter address", "Введите запрос или адрес"},
        {"Bookmark this page (Ctrl+D)", "Добавить страницу в закладки (Ctrl+D)"},
        // Security bar
        {"VERITAGLASS", "VERITAGLASS"},
        {"Veritaglass settings", "Настройки Veritaglass"},
        {"Screen sharing detector", "Детектор демонстрации экрана"},
        {"Public IP and VPN status", "Публичный IP и статус VPN"},
        // Window menu
        {"New Tab", "Новая вкладка"},
        {"New Window", "Новое окно"},
        {"Show Bookmarks Bar", "Показывать панель закладок"},
        {"Bookmark This Tab", "Добавить вкладку в закладки"},
        {"Downloads", "Загрузки"},
        {"History", "История"},
        {"Clear Browsing Data…", "Очистить данные браузера…"},
        {"Find in Page…", "Найти на странице…"},
        {"Zoom", "Масштаб"},
        {"Zoom In", "Увеличить"},
        {"Zoom Out", "Уменьшить"},
        {"Actual Size", "Реальный размер"},
        {"Print…", "Печать…"},
        {"Developer Tools", "Инструменты разработчика"},
        {"Browser Settings…", "Настройки браузера…"},
        {"Veritaglass Settings…", "Настройки Veritaglass…"},
        {"About Morvela", "О программе Morvela"},
        // Bookmarks bar
        {"Add bookmarks with Ctrl+D", "Добавляйте закладки клавишами Ctrl+D"},
        {"Open", "Открыть"},
        {"Open in New Tab", "Открыть в новой вкладке"},
        {"Delete", "Удалить"},
        // Progress strip and find bar
        {"Cancel", "Отмена"},
        {"Find", "Найти"},
        // Status bar
        {"Morvela · WebKit", "Morvela · WebKit"},
        // Module detail sheet and the sheet footer
        {"Summary", "Сводка"},
        {"Stylometric probabilities", "Стилометрические вероятности"},
        {"Advice", "Рекомендации"},
        {"Live transmissions", "Передачи в реальном времени"},
        {"Close", "Закрыть"},
        // Menu bar
        {"Veritaglass", "Veritaglass"},
    };
    return table;
}

}  // namespace

std::string text(std::string_view language, std::string_view english) {
    if (!isRussian(language)) return std::string(english);
    const auto& table = russianTable();
    auto it = table.find(english);
    return std::string(it == table.end() ? english : it->second);
}

// An entry in `own` overrides the shared one: if it translates "Close" differently, that form is
// used, otherwise the shared "Закрыть" is.
std::string text(std::string_view language, std::string_view english, const RussianTable& own) {
    if (!isRussian(language)) return std::string(english);
    auto it = own.find(english);
    return it == own.end() ? text(language, english) : std::string(it->second);
}

// Menu labels treat a single underscore as the mark of a shortcut letter, so "my_page" becomes
// "my__page" and is displayed as "my_page". Apply it once per label, since a second pass would
// double the underscores again. Going byte by byte works for UTF-8, where '_' does not occur
// inside a longer character.
std::string escapeMnemonic(std::string_view label) {
    std::string out;
    out.reserve(label.size());
    for (char c : label) {
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

// The number is printed as given, without a range check or a space before the sign: 7 gives "7%".
std::string percentText(long n) { return std::to_string(n) + "%"; }

}  // namespace morvela::ui
