// Runs every page of tests/bundle/fixtures in a real WebKitWebView with the page-analysis
// scripts injected as the browser injects them, and checks each module's light and key reasons.
//
// A fixture declares what it pretends to be and what it expects in its first comment:
//   <!-- morvela-fixture
//   url: https://pretend.example/path
//   expect: phishing red brand-lookalike:PayPal ~credential-brand-mismatch
//   expect: scam green|yellow !advance-fee-requested
//   -->
// Tokens after the status: "code" must be one of the reasons or findings, "~text" must occur in
// one of them, "!text" must occur in none. A status may list alternatives ("green|yellow").
// "click: SELECTOR" lines click that element (as a page script would) before the verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/bundle/bundle_harness.hpp"

namespace fs = std::filesystem;
using morvela::test::BundleHarness;

namespace {

const std::vector<std::string>& trustedDomains() {
    static const std::vector<std::string> list = {
        "gmail.com", "googlemail.com", "outlook.com", "hotmail.com", "live.com", "yahoo.com", "icloud.com",
        "protonmail.com", "proton.me", "aol.com", "gmx.net", "gmx.de", "web.de", "mail.ru", "yandex.ru", "ya.ru",
        "rambler.ru", "bk.ru", "inbox.ru", "list.ru", "zoho.com", "tutanota.com", "fastmail.com", "qq.com",
        "163.com", "naver.com", "seznam.cz", "wp.pl", "onet.pl", "ukr.net", "mail.com", "yandex.com"};
    return list;
}

struct Expectation {
    std::string module;
    std::vector<std::string> statuses;
    std::vector<std::string> tokens;
};

struct Fixture {
    std::string name;  // relative path, for messages
    std::string path;
    std::string url;
    std::vector<Expectation> expectations;
    std::vector<std::string> clicks;
};

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string piece;
    while (std::getline(in, piece, sep)) {
        if (!piece.empty()) out.push_back(piece);
    }
    return out;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Fixture parseFixture(const fs::path& file, const fs::path& root) {
    Fixture f;
    f.path = file.string();
    f.name = fs::relative(file, root).string();
    const std::string text = readAll(f.path);
    const auto start = text.find("<!-- morvela-fixture");
    const auto end = text.find("-->", start);
    if (start == std::string::npos || end == std::string::npos) return f;
    std::stringstream header(text.substr(start, end - start));
    std::string line;
    while (std::getline(header, line)) {
        if (line.rfind("url:", 0) == 0) {
            f.url = line.substr(4);
            f.url.erase(0, f.url.find_first_not_of(' '));
        } else if (line.rfind("click:", 0) == 0) {
            std::string selector = line.substr(6);
            selector.erase(0, selector.find_first_not_of(' '));
            f.clicks.push_back(selector);
        } else if (line.rfind("expect:", 0) == 0) {
            auto words = split(line.substr(7), ' ');
            if (words.size() < 2) continue;
            Expectation e{words[0], split(words[1], '|'), {}};
            for (size_t i = 2; i < words.size(); ++i) {
                std::string token = words[i];
                std::replace(token.begin(), token.end(), '_', ' ');
                e.tokens.push_back(token);
            }
            f.expectations.push_back(std::move(e));
        }
    }
    return f;
}

std::vector<Fixture> allFixtures() {
    std::vector<Fixture> out;
    const fs::path root = MORVELA_BUNDLE_FIXTURES;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".html") out.push_back(parseFixture(entry.path(), root));
    }
    std::sort(out.begin(), out.end(), [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
    return out;
}

std::string testName(const testing::TestParamInfo<Fixture>& info) {
    std::string name = info.param.name;
    for (auto& c : name) {
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name.substr(0, name.size() - 5);  // without "_html"
}

// One web view serves every page: each load starts a fresh document with fresh scripts.
class BundleFixture : public testing::TestWithParam<Fixture> {
protected:
    static void SetUpTestSuite() { harness = new BundleHarness(trustedDomains()); }
    static void TearDownTestSuite() {
        delete harness;
        harness = nullptr;
    }
    static BundleHarness* harness;
};
BundleHarness* BundleFixture::harness = nullptr;

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

}  // namespace

TEST_P(BundleFixture, ModulesGiveTheExpectedLightsAndReasons) {
    const Fixture& f = GetParam();
    ASSERT_FALSE(f.url.empty()) << f.name << " declares no url";
    ASSERT_FALSE(f.expectations.empty()) << f.name << " declares no expectation";
    ASSERT_TRUE(harness->load(readAll(f.path), f.url)) << "page did not finish loading";
    // Let late page scripts (timers, beacons) run before the verdicts are asked for.
    harness->waitFor([] { return false; }, std::chrono::milliseconds(300));
    for (const auto& selector : f.clicks) {
        auto clicked = harness->evaluate("(() => { const el = document.querySelector(" + nlohmann::json(selector).dump() +
                                         "); if (!el) return false; el.click(); return true; })()", "");
        ASSERT_TRUE(clicked && *clicked == true) << f.name << ": nothing to click at " << selector;
    }
    if (!f.clicks.empty()) harness->waitFor([] { return false; }, std::chrono::milliseconds(300));

    for (const auto& e : f.expectations) {
        auto verdict = harness->analyze(e.module);
        ASSERT_TRUE(verdict.has_value()) << e.module << ": no JSON verdict";
        ASSERT_TRUE(verdict->is_object()) << e.module;
        ASSERT_FALSE(verdict->contains("error")) << e.module << ": " << verdict->dump();
        const std::string status = verdict->value("status", "");
        EXPECT_TRUE(std::find(e.statuses.begin(), e.statuses.end(), status) != e.statuses.end())
            << f.name << " " << e.module << ": status " << status << "\n" << verdict->dump(1);
        std::vector<std::string> texts;
        for (const char* key : {"reasons", "findings"}) {
            for (const auto& r : verdict->value(key, nlohmann::json::array())) {
                if (r.is_string()) texts.push_back(r.get<std::string>());
            }
        }
        for (const auto& token : e.tokens) {
            const bool negate = token[0] == '!';
            const bool partial = token[0] == '~' || negate;
            const std::string want = partial ? token.substr(1) : token;
            const bool present = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return partial ? t.find(want) != std::string::npos : t == want;
            });
            EXPECT_EQ(present, !negate) << f.name << " " << e.module << ": " << token << "\n" << verdict->dump(1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, BundleFixture, testing::ValuesIn(allFixtures()), testName);
