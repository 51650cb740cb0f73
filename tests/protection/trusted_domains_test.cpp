/*
 * Pins down the built-in list of trusted email domains from three sides: the form and number of
 * its names, which hosts match it, and the script that carries it as a JSON array. The matching
 * tests go through contains with raw host text; the others read the list directly or parse it back
 * out of the script. The tests share no state of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "analysis/trusted_email_domains.hpp"

using namespace morvela;

// The totals are exact, so adding or removing a name means updating the 400 here and in the
// bootstrap test, and possibly the counts per top-level domain.
TEST(TrustedEmailDomains, HoldsFourHundredLowerCaseRegistrableNames) {
    const auto& all = TrustedEmailDomains::all();
    ASSERT_EQ(all.size(), 400u);
    std::map<std::string, int> perTopLevel;
    for (const auto& d : all) {
        EXPECT_FALSE(d.empty());
        for (char c : d) {
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')
                << d;
        }
        // Labels are the dots plus one: gmail.com has two, yahoo.co.uk has three.
        const auto labels = std::count(d.begin(), d.end(), '.') + 1;
        EXPECT_TRUE(labels == 2 || labels == 3) << d;
        EXPECT_NE(d.front(), '.');
        EXPECT_NE(d.back(), '.');
        ++perTopLevel[d.substr(d.rfind('.') + 1)];
    }
    // The size is checked before the lookups below, because operator[] would insert a missing key
    // and raise it.
    EXPECT_EQ(perTopLevel.size(), 63u);
    EXPECT_EQ(perTopLevel["com"], 85);
    EXPECT_EQ(perTopLevel["net"], 48);
}

TEST(TrustedEmailDomains, ContainsListedDomainsAndTheirSubdomainsOnly) {
    struct Case {
        std::optional<std::string> host;
        bool trusted;
    };
    const Case cases[] = {
        {"gmail.com", true},
        {"  GMail.COM. \n", true},
        {"..gmail.com..", true},
        {"mail.google.gmail.com", true},
        {"a.b.c.d.inbox.ru", true},
        {"notgmail.com", false},  // same letters, no dot boundary
        {"gmail.com.evil.example", false},
        {"com", false},    // the top-level domain alone
        {"co.uk", false},  // the second-level part of a listed three-label name
        {"yahoo.co.uk", true},
        {"uk", false},
        {std::nullopt, false},
        {"", false},
        {"...", false},
        {" \t ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrustedEmailDomains::contains(c.host), c.trusted) << c.host.value_or("<none>");
    }
}

// Names under which anyone can publish a page or a form (personal pages, blogs, form builders,
// pads) must not be trusted: the phishing check would pass a sign-in form hosted there.
TEST(TrustedEmailDomains, LeavesOutDomainsWhereAnyoneCanPublish) {
    // A listed name also covers its subdomains, so the world.hey.com row would fail too if hey.com
    // itself were listed.
    for (const char* host : {"free.fr", "perso.free.fr", "yandex.ru", "forms.yandex.ru", "yandex.com",
                             "mail.ru", "my.mail.ru", "qq.com", "docs.qq.com", "naver.com",
                             "blog.naver.com", "daum.net", "cafe.daum.net", "libero.it",
                             "digilander.libero.it", "world.hey.com", "blog.sohu.com",
                             "pad.riseup.net", "blogs.sapo.pt"}) {
        EXPECT_FALSE(TrustedEmailDomains::contains(std::string(host))) << host;
    }
    // Their mail-only sister domains stay.
    for (const char* host : {"inbox.ru", "bk.ru", "hanmail.net", "ya.ru"}) {
        EXPECT_TRUE(TrustedEmailDomains::contains(std::string(host))) << host;
    }
}

TEST(TrustedEmailDomains, BootstrapDefinesOneFrozenSortedArray) {
    const std::string script = TrustedEmailDomains::javaScriptBootstrap();
    const std::string head = "window.__morvelaTrustedEmailDomains = Object.freeze(";
    // With start position 0, rfind can match only at the beginning, which makes this a prefix
    // test. Both asserts guard the cut below, which drops the head and the final two characters.
    ASSERT_EQ(script.rfind(head, 0), 0u);
    ASSERT_TRUE(script.ends_with(");"));
    const auto json =
        nlohmann::json::parse(script.substr(head.size(), script.size() - head.size() - 2));
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 400u);
    std::vector<std::string> names = json.get<std::vector<std::string>>();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names, TrustedEmailDomains::sortedList());
    // One assignment and nothing else: a single "=" outside the JSON text.
    EXPECT_EQ(std::count(script.begin(), script.end(), '='), 1);
}
