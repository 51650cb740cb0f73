// An absolute address as the browser keeps it: the text of a parsed URI with a scheme.
#pragma once

#include <optional>
#include <string>

namespace morvela {

class Url {
public:
    Url() = default;
    // Parses `text` as an absolute URI (scheme required); nothing for relative or malformed text.
    // A "%" that starts no escape ("?q=100%", as web engines report such addresses) is read as
    // if escaped and kept in the text as it is; one in the host name makes the text malformed.
    static std::optional<Url> parse(const std::string& text);
    // Builds a URL from parts; query items are percent-encoded as URL query values.
    static Url build(const std::string& scheme, const std::string& host, const std::string& path,
                     const std::string& queryKey = {}, const std::string& queryValue = {});

    const std::string& absoluteString() const { return text_; }
    std::string scheme() const;  // lower-case
    std::string host() const;    // as written, without brackets; empty when none
    int port() const;            // -1 when none
    std::string path() const;
    std::string query() const;
    bool isEmpty() const { return text_.empty(); }

    bool operator==(const Url& other) const { return text_ == other.text_; }

private:
    explicit Url(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// Removes white space and line breaks (Unicode ones too) from both ends of `text`.
std::string trimWhitespace(const std::string& text);
// Whether `text` holds any white space or control character anywhere.
bool containsWhitespaceOrControl(const std::string& text);

// What the user typed into the address field, already trimmed, as the address to load; nothing
// when the text should go to the search provider instead. In order:
//  1. text with white space or control characters is never an address;
//  2. "host:port[/...]" (localhost, an IP address or a dotted host name with a port) is a host
//     and port, not a scheme: "http://" for localhost and loopback addresses, else "https://";
//  3. text that parses as a URL with a scheme is used unchanged;
//  4. text with a "." gets "https://" in front when that parses.
std::optional<Url> addressFromTypedText(const std::string& text);

// Whether the address is one of the two web schemes (http, https), the only ones that page
// content may open in a new tab.
bool isWebURL(const Url& url);

// Percent-encodes a query value the way URL query items are encoded, with "+", "&", "=" and "#"
// escaped as well so that the value cannot split or end the query.
std::string encodeQueryValue(const std::string& value);

// Whether `host` is an IP address literal of this machine's loopback (127.0.0.0/8, ::1). Plain
// http is allowed only to such hosts wherever an address must otherwise be https (the tests'
// local servers); host names are not trusted for it.
bool isLoopbackAddress(const char* host);

}  // namespace morvela
