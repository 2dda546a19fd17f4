#pragma once
// Splitting an absolute http/https address into what a connection needs.
#include <optional>
#include <string>
#include <string_view>

namespace pf {

struct HttpUrl {
    std::string scheme;  // "http" or "https", lower case
    std::string host;    // without brackets for IPv6 literals
    int port = 0;        // the scheme's default when the address gives none
    std::string target;  // path and query, at least "/"; the fragment is dropped

    // "scheme://host:port", the origin a client connects to.
    std::string origin() const;
    // The host as a Host header names it: an IPv6 literal in brackets, and the port unless it
    // is the scheme's default.
    std::string hostHeader() const;
    // Same scheme, host and port.
    bool sameOrigin(const HttpUrl& other) const;
};

// Nothing for anything but a well-formed absolute http or https address.
std::optional<HttpUrl> parseHttpUrl(std::string_view url);

// Where `reference` (a redirect's Location, as the server wrote it) leads from `base`, by the
// rules of RFC 3986: relative paths with their dot segments, a query or a fragment alone,
// "//host" taking the base's scheme. The path and the query keep their bytes and escapes as
// written; only bytes that cannot stand in a request line (spaces, controls, anything past
// ASCII) are escaped, each as itself. Nothing unless it leads to an http or https address.
std::optional<HttpUrl> resolveHttpUrl(const HttpUrl& base, std::string_view reference);

// An address as it may appear in a log line: without its query, fragment and user information
// (which may carry a token or a password); "?..." marks a query left out.
std::string addressForLog(std::string_view url);

}  // namespace pf
