/*
 * Turns plain values into the decisions and wording a workspace sheet and its panels need, without
 * touching a widget. The text functions pick Russian or English from the language passed on each
 * call and return a finished string. The grid function is pure arithmetic on its arguments. Both
 * address functions go through Url::parse and then apply their own scheme rules, one answering
 * with nothing on refusal, the other falling back to a fixed start. Nothing here keeps state
 * between calls, but the start address reads the user defaults each time.
 */
#include "workspace/workspace_sheet_model.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>

#include "core/app_language.hpp"
#include "core/url.hpp"
#include "platform/defaults.hpp"

namespace morvela {

namespace {

// A tab or a Unicode space separator (not a line break, which GLib files under other classes).
bool isBlank(gunichar c) { return c == '\t' || g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR; }

// The scheme exactly as the text writes it: what comes before its first ":".
std::string writtenScheme(const std::string& text) {
    // Without a colon the result is empty, which matches neither scheme the caller accepts.
    const auto colon = text.find(':');
    return colon == std::string::npos ? std::string() : text.substr(0, colon);
}

bool isLoopbackHost(const std::string& host) { return host == "localhost" || isLoopbackAddress(host.c_str()); }

}  // namespace

bool workspaceProfileNameUsable(const std::string& name) {
    // This has to precede the loop, because g_utf8_next_char steps by the lead byte and could run
    // past the end of malformed text. Bytes that are not valid UTF-8 can't be classed as blanks,
    // so they count as content.
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return !name.empty();
    for (const char* p = name.c_str(); *p; p = g_utf8_next_char(p)) {
        // Blanks at both ends are removed; the first other character is left over.
        if (!isBlank(g_utf8_get_char(p))) return true;
    }
    return false;
}

std::string workspaceProfileKeptAsideText(const std::string& account, const std::string& language) {
    return isRussian(language)
               ? "Прежний список профилей не читался и сохранён отдельно в системной связке ключей как «" + account + "»."
               : "The earlier profile list could not be read and was kept aside in the system keyring as \"" +
                     account + "\".";
}

std::string workspaceProfileSaveText(const WorkProfiles::Write& written, const std::string& language) {
    const bool ru = isRussian(language);
    // A failed write returns here, so its keptAside value is not reported.
    if (!written.saved) return ru ? "Не удалось сохранить профиль." : "Profile could not be saved.";
    std::string text = ru ? "Профиль сохранён." : "Profile saved.";
    if (written.keptAside) text += " " + workspaceProfileKeptAsideText(*written.keptAside, language);
    return text;
}

std::string workspaceProfileDeleteFailedText(const std::string& language) {
    return isRussian(language) ? "Не удалось удалить профиль." : "Profile could not be deleted.";
}

std::string workspaceProfileListText(WorkProfiles::ListState state, const std::string& language) {
    const bool ru = isRussian(language);
    switch (state) {
        case WorkProfiles::ListState::read:
            return {};
        case WorkProfiles::ListState::unreadable:
            return ru ? "Не удалось прочитать профили из системной связки ключей. Разблокируйте её и откройте "
                        "пространство снова."
                      : "The profiles could not be read from the system keyring. Unlock it and open the workspace "
                        "again.";
        case WorkProfiles::ListState::undecodable:
            return ru ? "Сохранённый список профилей не читается. При следующем сохранении он будет сохранён отдельно."
                      : "The stored profile list could not be read. It will be kept aside when a profile is saved.";
    }
    // Reached only by a value outside the three enumerators; it gives the same empty text as a
    // list that was read.
    return {};
}

std::string workspaceSheetSuccessText(int count, const std::string& language) {
    const std::string n = std::to_string(count);
    return isRussian(language) ? "Обновлено полей: " + n + ". Проверьте и отправьте самостоятельно."
                               : "Updated " + n + " field(s). Review and submit yourself.";
}

std::string workspacePaneSuccessText(int count, const std::string& language) {
    const std::string n = std::to_string(count);
    return isRussian(language) ? "Обновлено: " + n + ". Проверьте черновик." : "Updated: " + n + ". Review the draft.";
}

namespace WorkspacePanelsGrid {

Layout layout(int count, double width, double height) {
    // Clamping comes first so that the divisors below are at least 1, even for a zero or negative
    // count.
    count = std::clamp(count, kMinCount, kMaxCount);
    Layout l;
    l.columns = count == 1 ? 1 : (count > 4 ? 3 : 2);
    // Integer division rounded up: 7 panels in 3 columns give (7 + 2) / 3 = 3 rows, the last one
    // partly filled.
    l.rows = (count + l.columns - 1) / l.columns;
    // With 4 panels, a width of 1000 gives 976 / 2 = 488, while 500 would give 238 and is raised
    // to 280.
    l.columnWidth = std::max((width - 24) / l.columns, kMinColumnWidth);
    l.panelHeight = std::max((height - 20) / l.rows, kMinPanelHeight);
    return l;
}

}  // namespace WorkspacePanelsGrid

std::optional<Url> workspacePaneAddress(const std::string& typed) {
    std::string text = trimWhitespace(typed);
    if (text.find("://") == std::string::npos) text = "https://" + text;
    // Spaces or control characters left inside make no address.
    auto url = containsWhitespaceOrControl(text) ? std::nullopt : Url::parse(text);
    if (!url) return std::nullopt;
    // Taken from the text, not from the parsed Url, so the case the user typed still counts.
    const std::string scheme = writtenScheme(text);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    return url;
}

Url workspacePanelsStartAddress() {
    if (const auto configured = standardDefaults().string(kWorkspacePanelsStartDefaultsKey)) {
        // An unparsable or hostless setting drops through to the default.
        if (auto url = Url::parse(*configured); url && !url->host().empty()) {
            const std::string scheme = url->scheme();
            if (scheme == "https" || (scheme == "http" && isLoopbackHost(url->host()))) return *url;
        }
    }
    // Dereferenced without a check, so the constant must remain an address that Url::parse
    // accepts.
    return *Url::parse(kWorkspacePanelsDefaultStart);
}

}  // namespace morvela
