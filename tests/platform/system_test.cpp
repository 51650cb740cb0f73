/*
 * Checks the order in which user languages are picked from environment values, the shape of new
 * identifiers, and number formatting that a C locale must not change.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <regex>

#include "platform/format.hpp"
#include "platform/system.hpp"

using namespace morvela;

TEST(PreferredLanguages, EnvironmentOrder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(preferredLanguagesFrom("ru_RU:en", nullptr, nullptr, "en_US.UTF-8"),
              (V{"ru_RU", "en", "en_US"}));
    // Without a list in the first argument, the first value set among the rest decides alone:
    // fr_FR and ru_RU are ignored.
    EXPECT_EQ(preferredLanguagesFrom(nullptr, "de_DE.UTF-8", "fr_FR", "ru_RU"), (V{"de_DE"}));
    // Empty strings count as unset.
    EXPECT_EQ(preferredLanguagesFrom("", "", "ru_RU.UTF-8@euro", "en_US"), (V{"ru_RU"}));
    EXPECT_EQ(preferredLanguagesFrom(nullptr, "C", nullptr, "C.UTF-8"), V{});
    EXPECT_EQ(preferredLanguagesFrom(nullptr, nullptr, nullptr, nullptr), V{});
}

TEST(NewUUID, UpperCaseCanonicalAndDistinct) {
    const std::string a = newUUID(), b = newUUID();
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << a;
    EXPECT_NE(a, b);
}

TEST(FormatFixed, IgnoresTheCLocale) {
    // Null if the locale is not installed; the checks then run without a comma locale.
    const char* ru = std::setlocale(LC_ALL, "ru_RU.UTF-8");
    EXPECT_EQ(formatFixed(1.5, 1), "1.5");
    EXPECT_EQ(formatFixed(1024.0, 1), "1024.0");
    EXPECT_EQ(formatFixed(1.0, 2), "1.00");
    EXPECT_EQ(formatFixed(0.125, 2), "0.12");  // round-half-even like printf
    if (ru) std::setlocale(LC_ALL, "C");
}
