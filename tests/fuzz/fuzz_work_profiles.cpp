// libFuzzer target for the work-profile list as read back from the keyring: whatever another
// program stored there must give either nothing (kept aside) or a list that writes back and reads
// again as the same list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.hpp"
#include "workspace/work_profiles.hpp"

using namespace morvela;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto items = decodeWorkProfiles(text);
    if (!items) return 0;
    const auto written = encodeWorkProfiles(*items);
    if (!written) return 0;  // only for text that is not UTF-8
    const auto again = decodeWorkProfiles(*written);
    require(again && *again == *items);
    return 0;
}
