// An absolute address as the browser keeps it: the text of a parsed URI with a scheme.
#pragma once

#include <optional>
#include <string>

namespace morvela {

class Url {
public:
    Url() = default;
    // Parses `text` as an absolute URI (scheme required); nothing for relative or malformed text.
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

// Percent-encodes a query value the way URL query items are encoded, with "+", "&", "=" and "#"
// escaped as well so that the value cannot split or end the query.
std::string encodeQueryValue(const std::string& value);

}  // namespace morvela
