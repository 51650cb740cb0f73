/*
 * Splits the hosts text into lines and each line into fields, and reports the host names that fall
 * under a protected domain. The text is made valid UTF-8 before anything else, because the
 * character helpers decode without checking. Each line then goes to inspectLine, which takes the
 * first field as the address and the later ones as hosts. One set of address and host pairs is
 * shared by all lines, so a repeated pair is reported once, with the number of the line where it
 * first stood.
 */
#include "protection/hosts_file_inspector.hpp"

#include <glib.h>

#include <unordered_set>

#include "analysis/text_ops.hpp"

namespace morvela::HostsFileInspector {

namespace {

// Characters that end a line: line feed, vertical tab, form feed, carriage return (a CR LF pair
// counts once), next line, line separator and paragraph separator.
bool isLineBreak(gunichar c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Unicode White_Space within a line (the line breaks among them never reach here).
bool isFieldSpace(gunichar c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000 || isLineBreak(c);
}

// Decodes the character at `p` (valid UTF-8), with a fast path for ASCII.
gunichar charAt(const char* p) {
    const auto b = static_cast<unsigned char>(*p);
    return b < 0x80 ? b : g_utf8_get_char(p);
}

// `p` must stand on the first byte of a character, since the length is read from that byte alone.
std::size_t charLength(const char* p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) return 1;
    return static_cast<std::size_t>(g_utf8_next_char(p) - p);
}

// Brings a host to the form that isProtected compares: "Mail.Example.com." becomes
// "mail.example.com". A field of nothing but dots gives an empty string, which the caller skips.
std::string normalisedHost(std::string_view field) {
    const std::string lower = text::lowercased(field);
    std::size_t b = lower.find_first_not_of('.');
    if (b == std::string::npos) return {};
    std::size_t e = lower.find_last_not_of('.');
    return lower.substr(b, e - b + 1);
}

// Tries the whole host, then what follows each dot: "a.b.example.com" is looked up as itself,
// "b.example.com", "example.com" and "com". Cutting only at dots keeps "notexample.com" from
// matching "example.com".
bool isProtected(std::string_view host, const DomainSet& domains) {
    if (domains.find(host) != domains.end()) return true;
    for (std::size_t dot = host.find('.'); dot != std::string_view::npos;
         dot = host.find('.', dot + 1)) {
        if (domains.find(host.substr(dot + 1)) != domains.end()) return true;
    }
    return false;
}

// The standard integer parse (an optional sign, then one or more ASCII digits and nothing else)
// giving a value from 0 to 255.
bool isOctet(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    unsigned value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Stopping here also keeps the sum small: it never passes 255 * 10 + 9, however many
        // digits follow.
        if (value > 255) return false;
    }
    // A minus sign is accepted only for zero, so "-0" passes and "-1" does not.
    return !negative || value == 0;
}

void inspectLine(std::string_view line, int lineNumber, const DomainSet& domains,
                 std::unordered_set<std::string>& seen, std::vector<HostsOverride>& out) {
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

    std::string_view address;
    bool haveAddress = false;
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
        while (p < end && isFieldSpace(charAt(p))) p += charLength(p);
        if (p >= end) break;
        const char* start = p;
        while (p < end && !isFieldSpace(charAt(p))) p += charLength(p);
        std::string_view field(start, static_cast<std::size_t>(p - start));
        if (!haveAddress) {
            // Without a valid address in front, the whole line is dropped, whatever hosts it
            // names.
            if (!isValidAddress(field)) return;
            address = field;
            haveAddress = true;
            continue;
        }
        std::string host = normalisedHost(field);
        if (host.empty() || !isProtected(host, domains)) continue;
        std::string key;
        key.reserve(address.size() + 1 + host.size());
        // The address goes in as written, so two spellings of one address count as different
        // pairs.
        key.append(address).append("|").append(host);
        if (!seen.insert(std::move(key)).second) continue;
        out.push_back(HostsOverride{lineNumber, std::string(address), std::move(host)});
    }
}

}  // namespace

bool isValidAddress(std::string_view a) {
    if (a.find(':') != std::string_view::npos) return true;
    int parts = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t dot = a.find('.', pos);
        std::string_view part = a.substr(pos, dot == std::string_view::npos ? a.npos : dot - pos);
        // Counting before testing rejects a fifth part, as in "1.2.3.4.", whose last part is
        // empty. An empty part in the middle fails isOctet.
        if (++parts > 4 || !isOctet(part)) return false;
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    return parts == 4;
}

std::vector<HostsOverride> suspiciousOverrides(std::string_view text, const DomainSet& domains) {
    // Declared outside the branch because `text` may point into it until the function returns.
    std::string repaired;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        repaired = valid;
        g_free(valid);
        text = repaired;
    }

    std::vector<HostsOverride> out;
    std::unordered_set<std::string> seen;
    int lineNumber = 1;
    const char* lineStart = text.data();
    const char* p = lineStart;
    const char* end = text.data() + text.size();
    while (p < end) {
        const gunichar c = charAt(p);
        if (!isLineBreak(c)) {
            p += charLength(p);
            continue;
        }
        inspectLine(std::string_view(lineStart, static_cast<std::size_t>(p - lineStart)),
                    lineNumber, domains, seen, out);
        p += charLength(p);
        // The line feed of a CR LF pair is stepped over here; otherwise it would end an empty line
        // of its own and put later line numbers one too high.
        if (c == '\r' && p < end && *p == '\n') ++p;
        ++lineNumber;
        lineStart = p;
    }
    // The last line may have no line break after it. When the text does end with one, this range
    // is empty and adds nothing.
    inspectLine(std::string_view(lineStart, static_cast<std::size_t>(end - lineStart)), lineNumber,
                domains, seen, out);
    return out;
}

}  // namespace morvela::HostsFileInspector
