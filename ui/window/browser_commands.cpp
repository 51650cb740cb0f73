/*
 * Builds the menu bar and the window menu as models whose items carry only a label and an action
 * name, and binds keys to those same names. The prefix "app." or "win." decides whether the
 * application or a window handles the command, so menus and keys meet at the action and not here.
 * Labels are fixed when a model is built, so a caller must build again after the language or the
 * readiness switch changes.
 */
#include "ui/window/browser_commands.hpp"

#include "analysis/records.hpp"
#include "core/app_language.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela::BrowserCommands {

namespace {

// GTK reads an underscore in a menu label as a mnemonic marker, so labels pass through the escape
// before they reach the model.
void add(const Glib::RefPtr<Gio::Menu>& menu, const std::string& label, const std::string& action) {
    menu->append(ui::escapeMnemonic(label), action);
}

}  // namespace

const std::vector<Accelerator>& accelerators() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Where an action lists several keys, each of them triggers it: Ctrl with plus, equal
    // or the keypad's plus all zoom in.
    static const std::vector<Accelerator> table = {
        {"app.new-window", {"<Control>n"}},
        {"app.quit", {"<Control>q"}},
        {"win.new-tab", {"<Control>t"}},
        {"win.close-tab", {"<Control>w"}},
        {"win.cut", {"<Control>x"}},
        {"win.copy", {"<Control>c"}},
        {"win.paste", {"<Control>v"}},
        {"win.select-all", {"<Control>a"}},
        {"win.find", {"<Control>f"}},
        {"win.open-location", {"<Control>l"}},
        {"win.back", {"<Control>bracketleft"}},
        {"win.forward", {"<Control>bracketright"}},
        {"win.reload", {"<Control>r"}},
        {"win.home", {"<Control><Shift>Home"}},
        {"win.toggle-bookmark", {"<Control>d"}},
        {"win.history", {"<Control>y"}},
        {"win.downloads", {"<Control>j"}},
        {"win.clear-data", {"<Control><Shift>BackSpace"}},
        {"win.zoom-in", {"<Control>plus", "<Control>equal", "<Control>KP_Add"}},
        {"win.zoom-out", {"<Control>minus", "<Control>KP_Subtract"}},
        {"win.zoom-reset", {"<Control>0", "<Control>KP_0"}},
        {"win.print", {"<Control>p"}},
        {"win.browser-settings", {"<Control>comma"}},
    };
    return table;
}

void installAccelerators(Gtk::Application& app) {
    for (const auto& a : accelerators()) {
        std::vector<Glib::ustring> accels(a.accels.begin(), a.accels.end());
        // This replaces the keys an action had before, so installing the table a second time adds
        // no duplicates.
        app.set_accels_for_action(a.action, accels);
    }
}

// The title names what a click will do, not the present state: with readiness on it offers to
// disable it. Both menus take their wording from here and so stay alike.
std::string readinessTitle(const std::string& language, bool readinessEnabled) {
    return readinessEnabled
               ? tr(language, "Disable Enhanced Readiness", "Выключить повышенную боеготовность")
               : tr(language, "Enable Enhanced Readiness", "Включить повышенную боеготовность");
}

void fillMenuBar(Gio::Menu& bar, const std::string& l, bool readinessEnabled) {
    // The caller's model is reused, so without this a second call would append another File, Edit
    // and so on behind the first set. The submenus are created afresh below, so only the top level
    // needs emptying.
    bar.remove_all();

    auto file = Gio::Menu::create();
    add(file, tr(l, "New Window", "Новое окно"), "app.new-window");
    add(file, tr(l, "New Tab", "Новая вкладка"), "win.new-tab");
    add(file, tr(l, "Close Tab", "Закрыть вкладку"), "win.close-tab");
    // Sections are drawn with a separator between them, which sets Quit apart from the tab and
    // window commands.
    auto fileMenu = Gio::Menu::create();
    fileMenu->append_section(file);
    auto quit = Gio::Menu::create();
    add(quit, tr(l, "Quit", "Выйти"), "app.quit");
    fileMenu->append_section(quit);
    bar.append_submenu(ui::escapeMnemonic(tr(l, "File", "Файл")), fileMenu);

    // The standard pasteboard group, then the window's own find.
    auto pasteboard = Gio::Menu::create();
    add(pasteboard, tr(l, "Cut", "Вырезать"), "win.cut");
    add(pasteboard, tr(l, "Copy", "Копировать"), "win.copy");
    add(pasteboard, tr(l, "Paste", "Вставить"), "win.paste");
    add(pasteboard, tr(l, "Select All", "Выделить всё"), "win.select-all");
    auto find = Gio::Menu::create();
    add(find, tr(l, "Find in Page…", "Найти на странице…"), "win.find");
    auto edit = Gio::Menu::create();
    edit->append_section(pasteboard);
    edit->append_section(find);
    bar.append_submenu(ui::escapeMnemonic(tr(l, "Edit", "Правка")), edit);

    auto navigate = Gio::Menu::create();
    add(navigate, tr(l, "Open Location…", "Открыть адрес…"), "win.open-location");
    add(navigate, tr(l, "Back", "Назад"), "win.back");
    add(navigate, tr(l, "Forward", "Вперёд"), "win.forward");
    add(navigate, tr(l, "Reload", "Обновить"), "win.reload");
    add(navigate, tr(l, "Home", "Домой"), "win.home");
    bar.append_submenu(ui::escapeMnemonic(tr(l, "Navigate", "Навигация")), navigate);

    auto bookmarks = Gio::Menu::create();
    add(bookmarks, tr(l, "Bookmark This Page", "Добавить страницу в закладки"), "win.toggle-bookmark");
    add(bookmarks, tr(l, "History", "История"), "win.history");
    add(bookmarks, tr(l, "Downloads", "Загрузки"), "win.downloads");
    bar.append_submenu(ui::escapeMnemonic(tr(l, "Bookmarks", "Закладки")), bookmarks);

    auto veritaglass = Gio::Menu::create();
    auto modules = Gio::Menu::create();
    for (auto m : kAllSecurityModules) {
        auto item = Gio::MenuItem::create(ui::escapeMnemonic(fullLabel(m, l)), "");
        // One action serves the whole list, and the string target tells it which module to scan.
        // The item starts with an empty action because action and target are set together here.
        // GTK enables the item only if win.scan takes a string parameter, so the two types must
        // change together.
        item->set_action_and_target("win.scan", Glib::Variant<Glib::ustring>::create(std::string(rawValue(m))));
        modules->append_item(item);
    }
    veritaglass->append_section(modules);
    auto readiness = Gio::Menu::create();
    add(readiness, readinessTitle(l, readinessEnabled), "win.toggle-readiness");
    add(readiness, tr(l, "Enhanced Readiness Settings…", "Настройки повышенной боеготовности…"),
        "win.readiness-settings");
    veritaglass->append_section(readiness);
    bar.append_submenu(ui::escapeMnemonic(ui::text(l, "Veritaglass")), veritaglass);
}

// Each call returns a new model and leaves earlier ones as they were, so the caller must swap its
// handle. BrowserView::updateWindowMenu does so when its key changes, for example from "ru0" to
// "ru1" as readiness is switched on.
Glib::RefPtr<Gio::Menu> windowMenu(const std::string& l, bool readinessEnabled) {
    auto menu = Gio::Menu::create();

    auto workspace = Gio::Menu::create();
    add(workspace, tr(l, "AI Workspace", "ИИ-пространство"), "win.workspace");
    menu->append_section(workspace);

    auto windows = Gio::Menu::create();
    add(windows, ui::text(l, "New Tab"), "win.new-tab");
    add(windows, ui::text(l, "New Window"), "app.new-window");
    menu->append_section(windows);

    auto browsing = Gio::Menu::create();
    add(browsing, ui::text(l, "Show Bookmarks Bar"), "win.show-bookmarks");
    add(browsing, ui::text(l, "Bookmark This Tab"), "win.toggle-bookmark");
    add(browsing, ui::text(l, "Downloads"), "win.downloads");
    add(browsing, ui::text(l, "History"), "win.history");
    add(browsing, ui::text(l, "Clear Browsing Data…"), "win.clear-data");
    add(browsing, ui::text(l, "Find in Page…"), "win.find");
    menu->append_section(browsing);

    auto page = Gio::Menu::create();
    // Zoom becomes a submenu inside the page section, so it sits in one group with Print and
    // Developer Tools.
    auto zoom = Gio::Menu::create();
    add(zoom, ui::text(l, "Zoom In"), "win.zoom-in");
    add(zoom, ui::text(l, "Zoom Out"), "win.zoom-out");
    add(zoom, ui::text(l, "Actual Size"), "win.zoom-reset");
    page->append_submenu(ui::escapeMnemonic(ui::text(l, "Zoom")), zoom);
    add(page, ui::text(l, "Print…"), "win.print");
    add(page, ui::text(l, "Developer Tools"), "win.devtools");
    menu->append_section(page);

    auto settings = Gio::Menu::create();
    add(settings, ui::text(l, "Browser Settings…"), "win.browser-settings");
    add(settings, ui::text(l, "Veritaglass Settings…"), "win.veritaglass-settings");
    menu->append_section(settings);

    // The first two entries use the same actions as the last group of the menu bar, so renaming
    // either action means changing both functions.
    auto readiness = Gio::Menu::create();
    add(readiness, readinessTitle(l, readinessEnabled), "win.toggle-readiness");
    add(readiness, tr(l, "Enhanced Readiness Settings…", "Настройки повышенной боеготовности…"),
        "win.readiness-settings");
    add(readiness, ui::text(l, "About Morvela"), "win.about");
    menu->append_section(readiness);
    return menu;
}

}  // namespace morvela::BrowserCommands
