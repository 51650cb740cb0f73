// Scrubs the text the AI service returns before the user sees it: links to the service itself,
// the names of AI vendors and models, and tokens that look like access keys.
#pragma once

#include <string>
#include <string_view>

namespace morvela::AIOutputPrivacy {

// `text` with, in this order: every http(s) link to the service's domain (or "api." + domain)
// removed up to the next white space; vendor and model names in their brand form replaced by
// "AI"; key-like tokens (six or more lower-case letters or digits, a hyphen, eight or more
// letters, digits, "_" or "-", with at least one digit) removed. Nothing else changes.
std::string clean(std::string_view text, std::string_view serviceDomain);
// The same for the configured service's domain.
std::string clean(std::string_view text);

}  // namespace morvela::AIOutputPrivacy
