// What the screen-sharing, network and site sheets say, from the values they show.
#include <gtest/gtest.h>

#include "core/info_sheet_texts.hpp"

using namespace morvela;

namespace {
// Keeps the result optional because siteSummary() takes an optional address, where an empty one
// means that no page is open.
std::optional<Url> url(const std::string& text) { return Url::parse(text); }
}  // namespace

TEST(InfoSheetTexts, ScreenSharingTitlesAndDetectedLine) {
    EXPECT_EQ(screenSharingTitle(true, "ru"), "Возможно, включён общий доступ к экрану");
    EXPECT_EQ(screenSharingTitle(true, "en"), "Screen sharing may be active");
    EXPECT_EQ(screenSharingTitle(false, "en"), "Screen capture monitor is clean");
    EXPECT_EQ(screenSharingTitle(false, "ru"), "Захват экрана не обнаружен");
    // A language other than "ru" gets the English text.
    EXPECT_EQ(screenSharingTitle(false, "de"), "Screen capture monitor is clean");
    EXPECT_EQ(detectedToolLine("AnyDesk", "ru"), "Обнаружено: AnyDesk");
    EXPECT_EQ(detectedToolLine("AnyDesk", "en"), "Detected: AnyDesk");
}

TEST(InfoSheetTexts, NetworkRowsBeforeTheFirstAnswerAfterAFailureAndForAVpn) {
    // Default counters are all zero, and zero is shown as "0 B" rather than left blank.
    const TrafficCounters none;
    // Before the first answer: the placeholder stays as it is in either language, no
    // classification row.
    for (const char* language : {"en", "ru"}) {
        const auto rows = networkRows(UserTelemetryInfo::detecting(), none, language);
        // Five identity rows and two traffic rows. The classification row would be the eighth and
        // is added only for a VPN.
        ASSERT_EQ(rows.size(), 7u) << language;
        EXPECT_EQ(rows[0], (InfoRow{"IP address", "Detecting…"}));
        // Location, ISP, organization and ASN keep their rows with empty values, so the traffic
        // rows stay at indexes 5 and 6 whether or not an answer has come.
        for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(rows[i].value, "") << rows[i].label;
        EXPECT_EQ(rows[5], (InfoRow{"This page", "↓ 0 B  ↑ 0 B"}));
        EXPECT_EQ(rows[6], (InfoRow{"Browser session", "↓ 0 B  ↑ 0 B"}));
    }

    UserTelemetryInfo failed = UserTelemetryInfo::detecting();
    // A failed lookup is marked by this constant in the address field itself. networkRows()
    // recognizes it by its exact text and translates it, while other addresses pass through
    // unchanged.
    failed.ipAddress = NetworkIdentityService::unavailable;
    EXPECT_EQ(networkRows(failed, none, "en")[0].value, "Unavailable");
    EXPECT_EQ(networkRows(failed, none, "ru")[0].value, "Недоступно");
    failed.ipAddress = "unavailable";  // only the exact placeholder is translated
    EXPECT_EQ(networkRows(failed, none, "ru")[0].value, "unavailable");

    UserTelemetryInfo vpn;
    vpn.ipAddress = "198.51.100.4";
    vpn.city = "Frankfurt";
    vpn.country = "Germany";
    vpn.isp = "Hetzner Online";
    vpn.organization = "Hetzner";
    vpn.asn = "24940";
    vpn.isVPN = true;
    vpn.vpnType = "VPN/Hosting";
    // The order is page down, page up, session down, session up. 1536 / 1024 gives "1.5 KB", 3 *
    // 1048576 + 524288 is 3.5 * 1048576 and gives "3.5 MB", and 2048 gives "2.0 KB". Plain bytes
    // have no decimal.
    const TrafficCounters traffic{1536, 0, 3 * 1048576 + 524288, 2048};
    // The classification row comes last, so the rows before it keep the same indexes as without a
    // VPN. It shows vpnType as given and is the one row with its third field set.
    const std::vector<InfoRow> expected = {
        {"IP address", "198.51.100.4"},
        {"Location", "Frankfurt, Germany"},
        {"ISP", "Hetzner Online"},
        {"Organization", "Hetzner"},
        {"ASN", "24940"},
        {"This page", "↓ 1.5 KB  ↑ 0 B"},
        {"Browser session", "↓ 3.5 MB  ↑ 2.0 KB"},
        {"Classification", "VPN/Hosting", true},
    };
    EXPECT_EQ(networkRows(vpn, traffic, "en"), expected);
    // Without a city the separator goes too: "Frankfurt, Germany" becomes "Germany", with no
    // leading comma.
    vpn.city.clear();
    EXPECT_EQ(networkRows(vpn, traffic, "en")[1].value, "Germany");

    EXPECT_EQ(networkTitle(true, "en"), "VPN / Proxy Detected");
    EXPECT_EQ(networkTitle(true, "ru"), "Обнаружен VPN / прокси");
    EXPECT_EQ(networkTitle(false, "en"), "Public Network Identity");
    EXPECT_EQ(networkTitle(false, "ru"), "Данные публичной сети");
}

TEST(InfoSheetTexts, LookupNoticeNamesTheServiceHost) {
    // The host is a parameter, so the notice names whichever service the caller passes, in both
    // languages.
    EXPECT_EQ(ipLookupNotice("ipwho.is", "en"),
              "Morvela requests the public IP from ipwho.is automatically at startup and once per "
              "minute while running. The service's privacy terms apply.");
    EXPECT_EQ(ipLookupNotice("ipwho.is", "ru"),
              "Morvela автоматически запрашивает публичный IP у ipwho.is при запуске и раз в минуту "
              "во время работы. Применяются правила конфиденциальности этого сервиса.");
}

TEST(InfoSheetTexts, SiteSummaryByAddress) {
    struct Case {
        std::optional<std::string> address;  // nothing: no active tab
        bool secure;
        std::string site;
    };
    for (const auto& c : std::vector<Case>{
             {"https://example.org/login?next=/", true, "example.org"},
             {"https://user@[2001:db8::1]:8443/x", true, "2001:db8::1"},
             {"http://example.org/", false, "example.org"},
             {"HTTPS://example.org/", false, "example.org"},  // the scheme is compared as written
             {"file:///home/user/page.html", false, "file:///home/user/page.html"},
             {"about:blank", false, "about:blank"},
             {"morvela://start", false, "start"},
             {std::nullopt, false, "No page"},
         }) {
        const auto u = c.address ? url(*c.address) : std::nullopt;
        // Stops the test if a listed address does not parse; it would otherwise pass for the case
        // without a tab and be checked against the wrong texts.
        ASSERT_EQ(u.has_value(), c.address.has_value());
        const SiteSummary s = siteSummary(u, 0, false, "en");
        EXPECT_EQ(s.secure, c.secure) << c.site;
        EXPECT_EQ(s.site, c.site);
        // There are just two outcomes here, so a missing page gets the same title and advice as an
        // insecure one.
        EXPECT_EQ(s.title, c.secure ? "Connection is secure" : "Connection is not secure");
        EXPECT_EQ(s.advice, c.secure ? "Traffic between Morvela and this site is encrypted with HTTPS."
                                     : "Do not enter passwords, payment details, or other sensitive "
                                       "information on this page.");
    }
}

TEST(InfoSheetTexts, SiteSummaryRowsInBothLanguages) {
    const SiteSummary en = siteSummary(url("https://example.org/"), 12, true, "en");
    // The rows come from the count and the flag passed in, not from the address. Row labels stay
    // English in both languages; only the yes or no is translated.
    EXPECT_EQ(en.rows, (std::vector<InfoRow>{{"Tracker events", "12"}, {"Cookie refusal observed", "Yes"}}));
    const SiteSummary ru = siteSummary(url("http://example.org/"), 1234, false, "ru");
    // The count is written as plain digits, without a thousands separator.
    EXPECT_EQ(ru.rows, (std::vector<InfoRow>{{"Tracker events", "1234"}, {"Cookie refusal observed", "Нет"}}));
    EXPECT_EQ(ru.title, "Соединение не защищено");
    EXPECT_EQ(ru.advice, "Не вводите на этой странице пароли, платёжные данные и другую конфиденциальную информацию.");
    const SiteSummary secureRu = siteSummary(url("https://example.org/"), 0, true, "ru");
    EXPECT_EQ(secureRu.title, "Соединение защищено");
    EXPECT_EQ(secureRu.advice, "Трафик между Morvela и этим сайтом зашифрован по HTTPS.");
    EXPECT_EQ(secureRu.rows[1].value, "Да");

    const SiteSummary noTab = siteSummary(std::nullopt, 0, false, "ru");
    EXPECT_EQ(noTab.site, "Страница не открыта");
    // Both rows are present even without a page, so their indexes can be relied on.
    EXPECT_EQ(noTab.rows, (std::vector<InfoRow>{{"Tracker events", "0"}, {"Cookie refusal observed", "Нет"}}));
}
