// libFuzzer target for what the user types (or pastes) into the address field: the text becomes
// either an address to load or a query for the session's provider, and both must be well-formed
// addresses that parse again as themselves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/session_search.hpp"
#include "core/url.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace morvela;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string raw(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string typed = trimWhitespace(raw);
    require(trimWhitespace(typed) == typed);
    if (typed.empty()) return 0;
    if (auto address = addressFromTypedText(typed)) {
        require(!address->isEmpty() && !address->scheme().empty());
        // Text with white space or control characters always goes to the search provider.
        require(!containsWhitespaceOrControl(typed));
        const auto again = Url::parse(address->absoluteString());
        require(again && *again == *address);
        isWebURL(*address);
        address->host();
        address->port();
        address->path();
        address->query();
        return 0;
    }
    const auto provider = kAllSessionProviders[data[0] % kAllSessionProviders.size()];
    const Url query = searchURL(provider, typed);
    require(isWebURL(query));
    const auto again = Url::parse(query.absoluteString());
    require(again && *again == query);
    // The query text stays inside the query: it can neither end it nor add a fragment.
    require(query.absoluteString().find('#') == std::string::npos);
    return 0;
}
