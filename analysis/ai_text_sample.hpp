// What the AI client does to a text before sending it: trim it, sample a long one from its
// beginning, middle and end, and count a few style signals that hint at machine-written structure.
// Lengths and offsets are user-perceived characters (extended grapheme clusters: a letter with its
// combining marks, an emoji sequence, a CR LF pair each count once). Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace morvela {

// `text` without Unicode white space and line breaks at either end.
std::string trimmedText(std::string_view text);
// The number of user-perceived characters in `text`.
int characterCount(std::string_view text);

namespace ProviderClient {

inline constexpr int kAnalysisTextLimit = 60000;
inline constexpr int kSmallestSamplingLimit = 3000;
inline constexpr const char* kSampleBoundaryMarker = "\n\n[... middle sample boundary ...]\n\n";

// The trimmed text; when it is longer than `limit` (and `limit` is at least 3000), a sample of
// exactly `limit` characters: head, marker, middle, marker, tail.
std::string preparedAIText(std::string_view text, int limit);

// One line "characters=N; words=N; nonempty_lines=N; bullet_or_numbered_lines=N; em_dashes=N;
// repeated_short_lines=N; repeated_template_labels=N; numbered_parallel_sections=N;
// sentences_starting_with_and_or_but=N".
std::string stylometricSignals(std::string_view text);

}  // namespace ProviderClient

}  // namespace morvela
