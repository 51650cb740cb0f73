// libFuzzer target for the decoders of the bookmarks and history files. A damaged or hand-edited
// file must give either nothing (and be kept aside) or a list that writes back and reads again as
// the same list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bookmarks_history.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace morvela;
using fuzz::require;

namespace {

template <class Item>
void roundTrip(const std::string& text, std::optional<std::vector<Item>> (*decode)(const std::string&),
               std::string (*encode)(const std::vector<Item>&)) {
    const auto items = decode(text);
    if (!items) return;
    const auto again = decode(encode(*items));
    require(again && *again == *items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        roundTrip<BookmarkItem>(text, decodeBookmarks, encodeBookmarks);
    } else {
        roundTrip<HistoryItem>(text, decodeHistory, encodeHistory);
    }
    return 0;
}
