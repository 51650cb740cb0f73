// Finds the hosts-file entries that redirect a protected domain. Stateless; the monitor runs it
// over the text of the system hosts file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/trusted_email_domains.hpp"

namespace morvela {

// One suspicious hosts-file entry.
struct HostsOverride {
    int lineNumber = 0;    // 1-based, as an editor counts (CR LF ends one line, not two)
    std::string address;   // exactly as written in the file
    std::string hostname;  // lower-cased, without leading and trailing dots
    bool operator==(const HostsOverride&) const = default;
    std::string id() const { return std::to_string(lineNumber) + ":" + address + ":" + hostname; }
};

namespace HostsFileInspector {

// The entries of `text` whose host is a protected domain or a subdomain of one, once per
// address and host, in file order. Invalid UTF-8 is read with replacement characters.
std::vector<HostsOverride> suspiciousOverrides(std::string_view text,
                                               const DomainSet& protectedDomains);

// The address test: anything with a colon (IPv6, also with a zone), or four dot-separated
// decimal integers (optional sign) from 0 to 255.
bool isValidAddress(std::string_view address);

}  // namespace HostsFileInspector
}  // namespace morvela
