/*
 * Builds a panel that lists the hosts-file overrides found by the store's integrity monitor and
 * lets the user run the check again or see the file. The constructor lays out the widgets once and
 * leaves the labels empty. update() fills in the texts in the window's language and rebuilds the
 * rows, so it has to run before the panel is first shown and again whenever the language or the
 * override list changes. Revealing the file goes through one process-wide function that can be
 * replaced, and whose default asks the file manager over D-Bus.
 */
#include "ui/window/hosts_alarm.hpp"

#include <gio/gio.h>

#include "core/app_language.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

std::string hostsEntryText(const HostsOverride& entry) {
    return "/etc/hosts:" + std::to_string(entry.lineNumber) + "  " + entry.address + "  " +
           entry.hostname;
}

namespace {

// Asks the file manager to show the file selected; when none answers on the session bus, opens
// the folder that holds it with the default application.
void revealWithFileManager(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    GFile* parent = g_file_get_parent(file);
    // A path without a parent, such as "/", leaves the folder empty, and both fallbacks below then
    // do nothing.
    char* parentURI = parent ? g_file_get_uri(parent) : nullptr;
    struct Request {
        std::string folder;
    };
    // On the heap because the reply arrives after this function has returned. Exactly one side
    // deletes it: the reply callback when there is a bus, the else branch when there is none.
    auto* request = new Request{parentURI ? parentURI : ""};
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus) {
        const char* uris[] = {uri, nullptr};
        // Asynchronous, with a limit of 5000 ms for the reply. The variant copies the strings of
        // the null-terminated `uris`, so `uri` can be freed below while the call is still pending.
        g_dbus_connection_call(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* req = static_cast<Request*>(data);
                GError* error = nullptr;
                // A null reply covers every failure, a timeout included; the error is dropped and
                // the folder opened instead.
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (reply) {
                    g_variant_unref(reply);
                } else {
                    g_clear_error(&error);
                    if (!req->folder.empty()) {
                        g_app_info_launch_default_for_uri(req->folder.c_str(), nullptr, nullptr);
                    }
                }
                delete req;
            },
            request);
        // Gives up only our own reference; the pending call holds the connection until it
        // finishes.
        g_object_unref(bus);
    } else {
        if (!request->folder.empty()) {
            g_app_info_launch_default_for_uri(request->folder.c_str(), nullptr, nullptr);
        }
        delete request;
    }
    g_free(parentURI);
    if (parent) g_object_unref(parent);
    g_free(uri);
    g_object_unref(file);
}

// A static inside the function is built on first use, so the slot is ready whenever it is first
// called.
FileRevealer& revealerSlot() {
    static FileRevealer revealer = revealWithFileManager;
    return revealer;
}

}  // namespace

void setFileRevealer(FileRevealer revealer) {
    // An empty function restores the default, so revealFile() always has something to call.
    revealerSlot() = revealer ? std::move(revealer) : FileRevealer(revealWithFileManager);
}

void revealFile(const std::string& path) { revealerSlot()(path); }

HostsAlarm::HostsAlarm(BrowserView& view) : Gtk::Box(Gtk::Orientation::VERTICAL), view_(view) {
    add_css_class("morvela-alarm");
    set_hexpand(true);
    set_vexpand(true);
    // It receives every click, so nothing beneath can be used.
    set_can_target(true);
    set_can_focus(true);

    column_.set_halign(Gtk::Align::CENTER);
    column_.set_valign(Gtk::Align::CENTER);
    column_.set_vexpand(true);
    column_.set_margin(40);
    icon_.set_from_icon_name(ui::icon::alarm);
    icon_.set_pixel_size(64);
    icon_.add_css_class("morvela-alarm-icon");
    title_.add_css_class("morvela-alarm-title");
    title_.set_wrap(true);
    title_.set_justify(Gtk::Justification::CENTER);
    message_.add_css_class("morvela-alarm-message");
    message_.set_wrap(true);
    message_.set_justify(Gtk::Justification::CENTER);
    message_.set_max_width_chars(70);
    for (auto* l : {&title_, &message_, &hint_}) l->set_use_markup(false);

    listScroller_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    // The scroller takes the list's own size up to 760 by 180 pixels, and scrolls beyond that.
    listScroller_.set_propagate_natural_height(true);
    listScroller_.set_propagate_natural_width(true);
    listScroller_.set_max_content_height(180);
    listScroller_.set_max_content_width(760);
    listScroller_.add_css_class("morvela-alarm-list");
    listScroller_.set_halign(Gtk::Align::CENTER);
    list_.set_margin(12);
    listScroller_.set_child(list_);

    actions_.set_halign(Gtk::Align::CENTER);
    checkAgain_.add_css_class("suggested-action");
    // The file the window's monitor checked (the system's hosts file).
    reveal_.signal_clicked().connect([this] { revealFile(view_.store()->hostsIntegrity->hostsPath()); });
    // Only asks the monitor to check; the rows change when update() next runs.
    checkAgain_.signal_clicked().connect([this] { view_.store()->hostsIntegrity->checkNow(); });
    actions_.append(reveal_);
    actions_.append(checkAgain_);

    hint_.add_css_class("morvela-caption");
    hint_.add_css_class("dim-label");
    hint_.set_wrap(true);

    column_.append(icon_);
    column_.append(title_);
    column_.append(message_);
    column_.append(listScroller_);
    column_.append(actions_);
    column_.append(hint_);
    append(column_);
}

// Reads the labels themselves, so it returns what the last update() displayed, not what the
// monitor holds now.
std::vector<std::string> HostsAlarm::entryTexts() const {
    std::vector<std::string> out;
    for (const auto& r : rows_) out.push_back(r->get_text());
    return out;
}

void HostsAlarm::update() {
    const std::string language = view_.language();
    title_.set_text(tr(language, "Browser blocked", "Работа браузера заблокирована"));
    message_.set_text(tr(language,
                         "A protected email-service domain is redirected through /etc/hosts. "
                         "Operation is impossible because the computer may be infected with malware "
                         "or under third-party control.",
                         "Защищённый домен почтового сервиса перенаправлен через /etc/hosts. Работа "
                         "невозможна: компьютер может быть поражён вредоносным ПО или находиться под "
                         "посторонним контролем."));
    reveal_.set_label(tr(language, "Reveal hosts file", "Показать файл hosts"));
    checkAgain_.set_label(tr(language, "Check again", "Проверить снова"));
    hint_.set_text(tr(language,
                      "Remove the unauthorized entries from /etc/hosts, then run the check again.",
                      "Удалите посторонние записи из /etc/hosts, затем повторите проверку."));

    const auto& entries = view_.store()->hostsIntegrity->suspiciousOverrides.get();
    // The rows contain no translated text, so an unchanged list needs no rebuilding even after a
    // change of language. A first call with no overrides also ends here.
    if (entries == shown_) return;
    shown_ = entries;
    // rows_ owns the labels, not the box: take each one out of the box while it still exists, then
    // destroy them all.
    for (auto& r : rows_) list_.remove(*r);
    rows_.clear();
    for (const auto& e : entries) {
        auto row = std::make_unique<Gtk::Label>(hostsEntryText(e));
        // Text from the hosts file has to appear literally; as markup, a "<" or "&" in it would be
        // parsed.
        row->set_use_markup(false);
        row->set_xalign(0);
        row->set_selectable(false);
        row->add_css_class("morvela-mono");
        list_.append(*row);
        rows_.push_back(std::move(row));
    }
}

}  // namespace morvela
