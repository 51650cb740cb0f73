/*
 * Turns plain values into the finished texts and rows of the window's information sheets, keeping
 * no state between calls. Fixed wording goes through tr() with the English and Russian texts side
 * by side, so a changed sentence needs both edited. networkRows() and siteSummary() combine the
 * smaller helpers into the content of a whole sheet, so a change in a helper shows up there too.
 */
#include "core/info_sheet_texts.hpp"

#include "core/app_language.hpp"
#include "core/browser_store.hpp"

namespace morvela {

std::string screenSharingTitle(bool detected, std::string_view language) {
    return detected ? tr(language, "Screen sharing may be active", "Возможно, включён общий доступ к экрану")
                    : tr(language, "Screen capture monitor is clean", "Захват экрана не обнаружен");
}

std::string detectedToolLine(const std::string& tool, std::string_view language) {
    return tr(language, "Detected: ", "Обнаружено: ") + tool;
}

std::string screenSharingLimits(std::string_view language) {
    return tr(language,
              "Linux does not let Morvela see screen sharing through the desktop's sharing portal "
              "(for example a meeting in a web browser), nor tools that are missing from its list "
              "or run under another name. A clean result does not prove that nobody is watching.",
              "Linux не позволяет Morvela увидеть показ экрана через портал общего доступа "
              "рабочего стола (например, встречу в веб-браузере), а также программы, которых нет "
              "в её списке или которые запущены под другим именем. Чистый результат не доказывает, "
              "что за экраном никто не наблюдает.");
}

std::string networkTitle(bool isVPN, std::string_view language) {
    return isVPN ? tr(language, "VPN / Proxy Detected", "Обнаружен VPN / прокси")
                 : tr(language, "Public Network Identity", "Данные публичной сети");
}

std::string ipAddressText(const std::string& ipAddress, std::string_view language) {
    // The placeholder is recognised by comparing with the service's own constant, so the address
    // has to carry it untranslated up to this point.
    if (ipAddress == NetworkIdentityService::unavailable) return tr(language, "Unavailable", "Недоступно");
    return ipAddress;
}

std::string trafficText(int64_t downloaded, int64_t uploaded) {
    return "↓ " + BrowserStore::formatBytes(downloaded) + "  ↑ " + BrowserStore::formatBytes(uploaded);
}

std::vector<InfoRow> networkRows(const UserTelemetryInfo& info, const TrafficCounters& traffic,
                                 std::string_view language) {
    // These seven rows are present whether or not a VPN was found; unknown or zero values do not
    // shorten the list.
    std::vector<InfoRow> rows = {
        {"IP address", ipAddressText(info.ipAddress, language)},
        {"Location", info.location()},
        {"ISP", info.isp},
        {"Organization", info.organization},
        {"ASN", info.asn},
        {"This page", trafficText(traffic.pageDownloaded, traffic.pageUploaded)},
        {"Browser session", trafficText(traffic.sessionDownloaded, traffic.sessionUploaded)},
    };
    if (info.isVPN) rows.push_back({"Classification", info.vpnType, true});
    return rows;
}

// The host name is joined into the sentence, so each language has its own complete branch. Both
// texts state when lookups happen and have to change together with that timing.
std::string ipLookupNotice(const std::string& serviceHost, std::string_view language) {
    if (isRussian(language)) {
        return "Morvela автоматически запрашивает публичный IP у " + serviceHost +
               " при запуске и раз в минуту во время работы. Применяются правила "
               "конфиденциальности этого сервиса.";
    }
    return "Morvela requests the public IP from " + serviceHost +
           " automatically at startup and once per minute while running. The service's privacy "
           "terms apply.";
}

bool isSecureConnection(const std::optional<Url>& url) {
    if (!url) return false;
    // The scheme as written: the comparison is exact, so "HTTPS:" does not count.
    const std::string& text = url->absoluteString();
    return text.compare(0, 6, "https:") == 0;
}

SiteSummary siteSummary(const std::optional<Url>& url, std::size_t trackerEvents,
                        bool cookieRefusalObserved, std::string_view language) {
    SiteSummary s;
    // One flag picks both title and advice, so they cannot contradict each other. Without an
    // address it is false, so the "No page" summary carries the not-secure title and the warning
    // about passwords.
    s.secure = isSecureConnection(url);
    s.title = s.secure ? tr(language, "Connection is secure", "Соединение защищено")
                       : tr(language, "Connection is not secure", "Соединение не защищено");
    if (!url) {
        s.site = tr(language, "No page", "Страница не открыта");
    } else {
        const std::string host = url->host();
        // An address such as about:blank has no host, so it is shown whole rather than as an empty
        // line.
        s.site = host.empty() ? url->absoluteString() : host;
    }
    s.advice = s.secure
                   ? tr(language, "Traffic between Morvela and this site is encrypted with HTTPS.",
                        "Трафик между Morvela и этим сайтом зашифрован по HTTPS.")
                   : tr(language,
                        "Do not enter passwords, payment details, or other sensitive information on "
                        "this page.",
                        "Не вводите на этой странице пароли, платёжные данные и другую "
                        "конфиденциальную информацию.");
    // Both rows are added in every case, so zero tracker events reads "0" instead of leaving the
    // row out.
    s.rows = {
        {"Tracker events", std::to_string(trackerEvents)},
        {"Cookie refusal observed", cookieRefusalObserved ? tr(language, "Yes", "Да") : tr(language, "No", "Нет")},
    };
    return s;
}

}  // namespace morvela
