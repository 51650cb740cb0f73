/*
 * Prepares text for the AI request: trims it, counts its characters, cuts a long text down to
 * three samples and sums up its style in one line of counts. Input is converted from UTF-8 to an
 * ICU string on entry and back on exit, so positions inside are UTF-16 offsets. Characters are
 * counted as grapheme clusters, and `Graphemes` turns a cluster index into such an offset. The
 * style counts come from one walk over the text that also splits it into lines, a second pass over
 * those lines, and patterns run on the whole text.
 */
#include "analysis/ai_text_sample.hpp"

#include "analysis/text_ops.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>

namespace morvela {

namespace {

using text::fromUTF8;
using text::toUTF8;

bool isSpace(UChar32 c) { return u_isUWhiteSpace(c); }

// Moves by whole code points, so a surrogate pair is never split. `end` is exclusive, and text
// made only of white space ends with `start` equal to `end`, giving an empty string.
icu::UnicodeString trimmed(const icu::UnicodeString& u) {
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end && isSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
    while (end > start) {
        const int32_t prev = u.moveIndex32(end, -1);
        if (!isSpace(u.char32At(prev))) break;
        end = prev;
    }
    return icu::UnicodeString(u, start, end - start);
}

// Walks the grapheme-cluster boundaries of one text. Without break data (never expected) it falls
// back to code points, which is what a cluster mostly is.
class Graphemes {
public:
    // Keeps a reference to `u`, and the iterator reads the same string, so `u` must outlive this
    // object and stay unchanged.
    explicit Graphemes(const icu::UnicodeString& u) : u_(u) {
        UErrorCode status = U_ZERO_ERROR;
        it_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it_.reset();
        if (it_) it_->setText(u_);
    }

    int count() const {
        if (!it_) return u_.countChar32();
        int n = 0;
        it_->first();
        while (it_->next() != icu::BreakIterator::DONE) ++n;
        return n;
    }

    // The offset (UTF-16 units) where character `index` begins; the length for the end.
    int32_t offsetOf(int index) const {
        if (index <= 0) return 0;
        if (!it_) return u_.moveIndex32(0, index);
        it_->first();
        const int32_t at = it_->next(index);
        return at == icu::BreakIterator::DONE ? u_.length() : at;
    }

private:
    const icu::UnicodeString& u_;
    std::unique_ptr<icu::BreakIterator> it_;  // its position is scratch state
};

int graphemeCount(const icu::UnicodeString& u) { return u.isEmpty() ? 0 : Graphemes(u).count(); }

// The result is never freed: each caller keeps it in a function-local static for the life of the
// process. A null pattern makes `countMatches` return 0.
const icu::RegexPattern* compile(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    icu::RegexPattern* p = icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, error, status);
    return U_SUCCESS(status) ? p : nullptr;
}

// Non-overlapping matches, left to right.
int countMatches(const icu::RegexPattern* pattern, const icu::UnicodeString& text) {
    if (!pattern) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
    if (U_FAILURE(status)) return 0;
    int count = 0;
    while (m->find(status) && U_SUCCESS(status)) ++count;
    return count;
}

bool isLineBreak(UChar32 c) {
    // A CR LF pair counts as two breaks and so yields an extra empty line, which
    // `stylometricSignals` skips.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

const icu::RegexPattern* bulletPattern() {
    // Without the multi-line flag `^` matches only at the start of the string, so a trimmed line
    // counts once at most. White space must follow the mark: "12) text" counts, "-text" does not.
    static const icu::RegexPattern* p = compile("^(?:[•●▪◦*]|[-–—]|\\d+[.)])\\s+");
    return p;
}
const icu::RegexPattern* numberedSectionPattern() {
    // Runs on the whole text, so it needs the multi-line flag to match at the start of each line.
    // An indented heading is not counted.
    static const icu::RegexPattern* p =
        compile("(?im)^(?:задача|миф|кейс|ошибка|принцип|шаг|task|myth|case|error|principle|step)\\s*\\d+");
    return p;
}
const icu::RegexPattern* sentenceStartPattern() {
    // Here `^` means the start of the whole text, so a sentence that follows a line break without
    // ".", "!" or "?" before it is not counted. The closing white space keeps "Andy" from counting
    // as "And".
    static const icu::RegexPattern* p = compile("(?:^|[.!?]\\s+)(?:И|Но|And|But)\\s+");
    return p;
}

// Tried in this order; a line counts once, at its first matching label.
constexpr std::array<const char*, 18> kTemplateLabels = {
    "что делает ии", "что получает бухгалтер", "пример", "эффект", "ситуация",
    "что внедрили", "результат", "задача ", "миф ", "кейс ", "ошибка ", "принцип ",
    "what ai does", "what the accountant gets", "example", "effect", "situation", "result"};

}  // namespace

std::string trimmedText(std::string_view text) { return toUTF8(trimmed(fromUTF8(text))); }

int characterCount(std::string_view text) { return graphemeCount(fromUTF8(text)); }

std::string ProviderClient::preparedAIText(std::string_view text, int limit) {
    const icu::UnicodeString u = trimmed(fromUTF8(text));
    const Graphemes graphemes(u);
    const int n = graphemes.count();
    // Below the smallest sampling limit the trimmed text is returned whole, whatever its length.
    if (limit < kSmallestSamplingLimit || n <= limit) return toUTF8(u);

    const int markerLength = 36;
    // Sets aside 36 characters for each of the two markers. If a limit of 1000 qualifies for
    // sampling, the budget is 928, `piece` is 309 and the tail takes the remainder, 310. For 5000
    // characters the samples are 0 to 309, 2345 to 2654 and 4690 to 5000. The minimum of 3 leaves
    // at least one character for each sample.
    const int budget = std::max(limit - 2 * markerLength, 3);
    const int piece = budget / 3;
    const int tailLength = budget - 2 * piece;
    const int middleStart = (n - piece) / 2;
    const int middleEnd = std::min(middleStart + piece, n);
    auto slice = [&](int from, int to) {
        // Converting cluster indices to offsets keeps a letter together with its combining accents
        // at the cuts, as long as break data is available.
        const int32_t start = graphemes.offsetOf(from);
        return icu::UnicodeString(u, start, graphemes.offsetOf(to) - start);
    };

    const icu::UnicodeString marker = icu::UnicodeString::fromUTF8(kSampleBoundaryMarker);
    icu::UnicodeString out = slice(0, piece);
    out.append(marker).append(slice(middleStart, middleEnd)).append(marker).append(slice(n - tailLength, n));
    return toUTF8(out);
}

std::string ProviderClient::stylometricSignals(std::string_view text) {
    const icu::UnicodeString u = fromUTF8(text);

    int words = 0;
    int emDashes = 0;
    bool inWord = false;
    std::vector<icu::UnicodeString> lines;
    int32_t lineStart = 0;
    const int32_t length = u.length();
    for (int32_t i = 0; i < length; i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        // A word is any run without white space, so "a — b" gives three words and one em dash.
        if (isSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
        if (c == 0x2014) ++emDashes;
        if (isLineBreak(c)) {
            lines.emplace_back(u, lineStart, i - lineStart);
            lineStart = u.moveIndex32(i, 1);
        }
    }
    // The text after the last break is a line too; if it is empty, the loop below skips it.
    lines.emplace_back(u, lineStart, length - lineStart);

    int nonEmpty = 0;
    int bullets = 0;
    int shortLines = 0;
    std::set<std::string> distinctShort;
    int templateLabels = 0;
    for (const auto& raw : lines) {
        const icu::UnicodeString line = trimmed(raw);
        if (line.isEmpty()) continue;
        ++nonEmpty;
        if (countMatches(bulletPattern(), line) > 0) ++bullets;
        icu::UnicodeString lower(line);
        lower.toLower(icu::Locale::getRoot());
        const std::string lc = toUTF8(lower);
        const int chars = graphemeCount(lower);
        if (chars >= 3 && chars <= 80) {
            // Short lines are compared in lower case, so five of them with three distinct texts
            // give `repeated_short_lines=2`.
            ++shortLines;
            distinctShort.insert(lc);
        }
        for (const char* label : kTemplateLabels) {
            // The labels are lower case, like `lc`. Those ending in a space match only when the
            // word ends there: "миф 1" counts, "мифология" does not.
            if (lc.starts_with(label)) {
                ++templateLabels;
                break;
            }
        }
    }

    // The two pattern counts at the end use the original text, not the trimmed lines, because they
    // depend on line starts and on the punctuation before a sentence.
    const std::pair<const char*, int> counts[] = {
        {"characters", graphemeCount(u)},
        {"words", words},
        {"nonempty_lines", nonEmpty},
        {"bullet_or_numbered_lines", bullets},
        {"em_dashes", emDashes},
        {"repeated_short_lines", shortLines - static_cast<int>(distinctShort.size())},
        {"repeated_template_labels", templateLabels},
        {"numbered_parallel_sections", countMatches(numberedSectionPattern(), u)},
        {"sentences_starting_with_and_or_but", countMatches(sentenceStartPattern(), u)},
    };
    std::string out;
    for (const auto& [key, value] : counts) {
        if (!out.empty()) out += "; ";
        out += key;
        out += '=';
        out += std::to_string(value);
    }
    return out;
}

}  // namespace morvela
