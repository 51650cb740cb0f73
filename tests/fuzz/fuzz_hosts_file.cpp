// libFuzzer target for the hosts-file parser: the file is the machine's, but any program running
// as root (or a package) can write into it, and the check must never crash or report an entry
// that is not in the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/trusted_email_domains.hpp"
#include "protection/hosts_file_inspector.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace morvela;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto& domains = TrustedEmailDomains::all();
    const auto found = HostsFileInspector::suspiciousOverrides(text, domains);
    int previousLine = 0;
    for (const auto& entry : found) {
        // In file order; every line break takes at least one byte.
        require(entry.lineNumber >= previousLine && entry.lineNumber >= 1 &&
                static_cast<std::size_t>(entry.lineNumber) <= size + 1);
        previousLine = entry.lineNumber;
        require(HostsFileInspector::isValidAddress(entry.address));
        require(!entry.hostname.empty() && entry.hostname.front() != '.' && entry.hostname.back() != '.');
        require(TrustedEmailDomains::contains(std::string_view(entry.hostname)));
        for (char c : entry.hostname) require(!(c >= 'A' && c <= 'Z'));
    }
    return 0;
}
