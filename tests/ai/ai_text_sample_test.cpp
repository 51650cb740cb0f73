/*
 * Checks how text is prepared for the AI client: how characters are counted, how white space is
 * trimmed, how a text over the limit is cut to a sample, and how the style signals are counted.
 * Long inputs are built as lists of characters by mixedCharacters and glued by join, so an
 * expected sample can be cut by character index while the code under test sees only bytes. The
 * signals come back as one line of text, which signalMap parses so that a case need name only the
 * counts it is about.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "analysis/ai_text_sample.hpp"

namespace morvela {
namespace {

using ProviderClient::preparedAIText;
using ProviderClient::stylometricSignals;

// Cuts the line at each "; " and each piece at its "=", so "words=3; em_dashes=1" gives two
// entries. The last pair has no separator after it: end becomes the line's size, and at = end + 2
// then lies past it and ends the loop. A value that does not start with a number makes std::stoi
// throw, which fails the test.
std::map<std::string, int> signalMap(const std::string& line) {
    std::map<std::string, int> out;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find("; ", at);
        if (end == std::string::npos) end = line.size();
        const std::string pair = line.substr(at, end - at);
        const auto eq = pair.find('=');
        out[pair.substr(0, eq)] = std::stoi(pair.substr(eq + 1));
        at = end + 2;
    }
    return out;
}

TEST(AITextSample, CountsUserPerceivedCharacters) {
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"e\u0301", 1},                                    // a letter with a combining accent
        {"\U0001F44D\U0001F3FD", 1},                       // emoji with a skin-tone modifier
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // a family sequence joined by ZWJ
        {"\U0001F1F7\U0001F1FA", 1},                       // a flag
        {"a\r\nb", 3},                                     // CR LF is one character
        {"Привет", 6},
        {"й", 1},                                          // и + combining breve
    };
    for (const auto& c : cases) EXPECT_EQ(characterCount(c.text), c.count) << c.text;
}

// Both ends lose ASCII blanks as well as U+00A0, U+3000, U+2028 and U+0085, while the double space
// inside the text stays. Text made of white space alone comes out empty, also through
// preparedAIText.
TEST(AITextSample, TrimsUnicodeWhiteSpaceAndLineBreaks) {
    EXPECT_EQ(trimmedText(" \t\r\n\u00A0\u3000text with  inner space\u2028\u0085 "), "text with  inner space");
    EXPECT_EQ(trimmedText(" \n\t "), "");
    EXPECT_EQ(preparedAIText(" \n\t\u00A0", 60000), "");
}

// A text of `n` characters that mixes one-unit and multi-unit clusters, and its characters.
std::vector<std::string> mixedCharacters(int n) {
    // Each entry is one character to the reader but one to eight bytes long, so a cut made by
    // bytes or code points would give a different sample. No entry starts with a combining mark,
    // so neighbours do not merge and the joined text has exactly n characters.
    const char* alphabet[] = {"a", "e\u0301", "\U0001F44D\U0001F3FD", "я", "\r\n", "7"};
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(alphabet[(i * 7 + i / 5) % 6]);
    // Needs n to be at least 1, since front() and back() of an empty vector are undefined.
    out.front() = "S";  // no white space at the ends, so trimming leaves the text alone
    out.back() = "E";
    return out;
}

// Takes the half-open range from..to, counted in characters; both bounds must lie within chars.
std::string join(const std::vector<std::string>& chars, int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += chars[i];
    return out;
}

TEST(AITextSample, TextAtTheLimitIsSentWholeAndOneCharacterMoreIsSampled) {
    const auto exact = mixedCharacters(60000);
    const std::string whole = join(exact, 0, 60000);
    EXPECT_EQ(preparedAIText(whole, 60000), whole);
    // Trimming comes before counting: with three characters in front and a CR LF behind, the raw
    // text has 60004 characters, yet it still fits.
    EXPECT_EQ(preparedAIText("  \n" + whole + "\r\n", 60000), whole);

    const int n = 60001;
    const auto longer = mixedCharacters(n);
    const std::string sample = preparedAIText(join(longer, 0, n), 60000);
    // Two markers of 36 characters take 72 of the limit, and the rest is split in three: 59928 / 3
    // = 19976.
    const int k = (60000 - 72) / 3;
    const std::string marker = ProviderClient::kSampleBoundaryMarker;
    EXPECT_EQ(characterCount(marker), 36);
    // Head, middle and tail of k characters each. The middle starts at (60001 - 19976) / 2 =
    // 20012, rounded down, and ends before 39988; the tail starts at 40025, so 36 and 37
    // characters are left out.
    const std::string expected =
        join(longer, 0, k) + marker + join(longer, (n - k) / 2, (n - k) / 2 + k) + marker + join(longer, n - k, n);
    EXPECT_EQ(sample, expected);
    EXPECT_EQ(characterCount(sample), 60000);
}

TEST(AITextSample, SmallLimitsNeverSampleAndTheSmallestSamplingLimitDoes) {
    const auto chars = mixedCharacters(5000);
    const std::string text = join(chars, 0, 5000);
    // Below a limit of 3000 the text comes back whole, even though its 5000 characters exceed 2999
    // and 0.
    EXPECT_EQ(preparedAIText(text, 2999), text);
    EXPECT_EQ(preparedAIText(text, 0), text);

    const std::string sample = preparedAIText(text, 3000);
    EXPECT_EQ(characterCount(sample), 3000);
    // 3000 - 72 = 2928 characters in three pieces of 976.
    EXPECT_EQ(sample.substr(0, join(chars, 0, 976).size()), join(chars, 0, 976));
    // The tail starts at character 4024, directly after the second marker.
    EXPECT_TRUE(sample.ends_with(ProviderClient::kSampleBoundaryMarker + join(chars, 5000 - 976, 5000)));
}

TEST(AITextSample, EmptyTextHasAllSignalsZero) {
    EXPECT_EQ(stylometricSignals(""),
              "characters=0; words=0; nonempty_lines=0; bullet_or_numbered_lines=0; em_dashes=0; "
              "repeated_short_lines=0; repeated_template_labels=0; numbered_parallel_sections=0; "
              "sentences_starting_with_and_or_but=0");
}

// Each case lists only the signals it is about. For repeated lines, "ok?", "ok?", "OK?" gives 2:
// the first is not a repeat and letter case is ignored. Lines of 81 characters are too long to
// count and lines of two too short.
TEST(AITextSample, StyleSignals) {
    const std::string line81(81, 'x');
    const struct {
        std::string text;
        std::map<std::string, int> expected;
    } cases[] = {
        {"• item\n12) item\n•item\n- dash\n— em\n3. three\n*star",
         {{"bullet_or_numbered_lines", 5}, {"nonempty_lines", 7}, {"em_dashes", 1}}},
        {"ok?\nok?\nOK?", {{"repeated_short_lines", 2}, {"nonempty_lines", 3}}},
        {line81 + "\n" + line81, {{"repeated_short_lines", 0}}},
        {"ab\nab\nab", {{"repeated_short_lines", 0}}},
        {"Задача 3: план", {{"numbered_parallel_sections", 1}, {"repeated_template_labels", 1}, {"words", 3}}},
        {"задача", {{"numbered_parallel_sections", 0}, {"repeated_template_labels", 0}}},
        {"ШАГ 2 — сделать\nStep4\nmyth  12", {{"numbered_parallel_sections", 3}, {"em_dashes", 1}}},
        {"Пример: один\nWhat AI does here\nРезультат", {{"repeated_template_labels", 3}}},
        {"And then it rained.", {{"sentences_starting_with_and_or_but", 1}}},
        {"It rained. And then it stopped! But why? and then", {{"sentences_starting_with_and_or_but", 2}}},
        {"and then", {{"sentences_starting_with_and_or_but", 0}}},
        {"Он ушёл. Но вернулся. И снова ушёл.", {{"sentences_starting_with_and_or_but", 2}}},
        {"a\r\nb", {{"characters", 3}, {"nonempty_lines", 2}, {"words", 2}}},
        {"one\n\n\n   \n\ttwo\u2028three\u2029four\u0085five",
         {{"nonempty_lines", 5}, {"words", 5}}},
        {"\U0001F44D\U0001F3FD ok e\u0301", {{"characters", 6}, {"words", 3}}},
    };
    for (const auto& c : cases) {
        const auto signals = signalMap(stylometricSignals(c.text));
        // A duplicate key would collapse in the map, so nine entries means nine different signals.
        // It is checked first because at() throws on a missing key.
        ASSERT_EQ(signals.size(), 9u) << c.text;
        for (const auto& [key, value] : c.expected) EXPECT_EQ(signals.at(key), value) << key << " of " << c.text;
    }
}

TEST(AITextSample, SignalKeysComeInTheirOrder) {
    // The three lines have 6, 6 and 7 characters, and two line breaks make 21. A bullet or dash
    // standing alone counts as a word: 2 + 2 + 4 = 8.
    const std::string line = stylometricSignals("Task 1\nTask 1\n• a — b");
    EXPECT_EQ(line,
              "characters=21; words=8; nonempty_lines=3; bullet_or_numbered_lines=1; em_dashes=1; "
              "repeated_short_lines=1; repeated_template_labels=0; numbered_parallel_sections=2; "
              "sentences_starting_with_and_or_but=0");
}

}  // namespace
}  // namespace morvela
