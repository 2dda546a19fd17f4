#include "platform/net/HttpUrl.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace pf {

namespace {
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string bracketed(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// What a redirect's Location is made of, by RFC 3986's split of a reference; a piece the
// reference does not have is nothing (an empty query is "?" alone). The fragment stays on the
// client and is dropped.
struct Reference {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
};

bool isSchemeChar(unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }

std::optional<std::string_view> queryOf(std::string_view target) {
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) return std::nullopt;
    return target.substr(mark + 1);
}

Reference splitReference(std::string_view text) {
    Reference out;
    text = text.substr(0, text.find('#'));
    // A scheme is a letter, then letters, digits, "+", "-" or ".", up to a ":" that comes before
    // any "/" or "?"; otherwise the colon belongs to a relative path.
    const std::size_t colon = text.find_first_of(":/?");
    if (colon != std::string_view::npos && colon > 0 && text[colon] == ':' &&
        std::isalpha(static_cast<unsigned char>(text.front())) &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                    [](char c) { return isSchemeChar(static_cast<unsigned char>(c)); })) {
        out.scheme = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    if (text.starts_with("//")) {
        const std::size_t end = text.find_first_of("/?", 2);
        out.authority = text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    out.query = queryOf(text);
    out.path = text.substr(0, text.find('?'));
    return out;
}

// RFC 3986's removal of "." and ".." segments, on the path as written: an escaped dot ("%2E")
// is left alone, as the server may read it otherwise.
std::string removeDotSegments(std::string_view in) {
    std::string out;
    auto dropLastSegment = [&out] {
        const std::size_t slash = out.rfind('/');
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./")) {
            in.remove_prefix(2);
        } else if (in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../")) {
            in.remove_prefix(3);
            dropLastSegment();
        } else if (in == "/..") {
            in = "/";
            dropLastSegment();
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            const std::size_t next = in.find('/', 1);
            const std::string_view segment = in.substr(0, next);
            out.append(segment);
            in.remove_prefix(segment.size());
        }
    }
    return out;
}

// Spaces, controls and bytes past ASCII cannot stand in a request line: each such byte is
// escaped as itself. Everything else, escapes and lone "%" included, goes as the server wrote it,
// since a server reads its own escapes its own way.
std::string escapedForRequestLine(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// A host name written in Unicode becomes its ASCII form, the one name servers know.
bool asciiHost(std::string& host) {
    if (std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return true;
    const QByteArray ace = QUrl::toAce(QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size())));
    host.assign(ace.constData(), static_cast<std::size_t>(ace.size()));
    return !host.empty();
}

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}
}  // namespace

std::string HttpUrl::origin() const { return scheme + "://" + bracketed(host) + ":" + std::to_string(port); }

std::string HttpUrl::hostHeader() const {
    const int defaultPort = scheme == "https" ? 443 : 80;
    return port == defaultPort ? bracketed(host) : bracketed(host) + ":" + std::to_string(port);
}

bool HttpUrl::sameOrigin(const HttpUrl& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
}

std::optional<HttpUrl> resolveHttpUrl(const HttpUrl& base, std::string_view reference) {
    reference = trimmed(reference);
    if (reference.empty()) return std::nullopt;
    const Reference ref = splitReference(reference);
    const std::string_view basePath = std::string_view(base.target).substr(0, base.target.find('?'));
    const std::optional<std::string_view> baseQuery = queryOf(base.target);

    HttpUrl to = base;
    std::string path;
    std::optional<std::string_view> query = ref.query;
    if (ref.scheme || ref.authority) {
        // Another origin (or the same, written out): its scheme, host and port read as any address.
        const std::string scheme = ref.scheme ? lower(*ref.scheme) : base.scheme;
        if (!ref.authority) return std::nullopt;  // "http:x" names no host
        auto origin = parseHttpUrl(scheme + "://" + std::string(*ref.authority) + "/");
        if (!origin) return std::nullopt;
        if (!asciiHost(origin->host)) return std::nullopt;
        to = std::move(*origin);
        path = removeDotSegments(ref.path);
    } else if (ref.path.empty()) {
        path = basePath;
        if (!query) query = baseQuery;
    } else if (ref.path.front() == '/') {
        path = removeDotSegments(ref.path);
    } else {
        // Relative to the base's folder: everything up to its last "/".
        const std::size_t folder = basePath.rfind('/');
        std::string merged(folder == std::string_view::npos ? std::string_view("/") : basePath.substr(0, folder + 1));
        merged.append(ref.path);
        path = removeDotSegments(merged);
    }
    if (path.empty()) path = "/";
    std::string target = std::move(path);
    if (query) target.append("?").append(*query);
    to.target = escapedForRequestLine(target);
    return to;
}

std::optional<HttpUrl> parseHttpUrl(std::string_view url) {
    auto sep = url.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    HttpUrl out;
    out.scheme = lower(url.substr(0, sep));
    if (out.scheme != "http" && out.scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(sep + 3);
    auto pathStart = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, pathStart);
    std::string_view tail = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    // User information is not supported: an address carrying it is refused rather than sent
    // to a host the reader of the address did not expect.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host = authority;
    std::string_view port;
    if (authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else {
        auto colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
    }
    if (host.empty()) return std::nullopt;
    for (char c : host) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '/' || c == '\\') return std::nullopt;
    }
    out.host = lower(host);
    if (port.empty()) {
        out.port = out.scheme == "https" ? 443 : 80;
    } else {
        if (port.size() > 5) return std::nullopt;
        int value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value <= 0 || value > 65535) return std::nullopt;
        out.port = value;
    }
    auto hash = tail.find('#');
    if (hash != std::string_view::npos) tail = tail.substr(0, hash);
    if (tail.empty()) out.target = "/";
    else if (tail.front() == '?') out.target = "/" + std::string(tail);
    else out.target = std::string(tail);
    return out;
}

}  // namespace pf

namespace pf {

std::string addressForLog(std::string_view url) {
    // The query and the fragment may carry a token or a password digest; user information a
    // password. What is left names the resource well enough for a log line.
    std::string_view kept = url.substr(0, url.find_first_of("?#"));
    const auto sep = kept.find("://");
    const std::size_t authorityStart = sep == std::string_view::npos ? 0 : sep + 3;
    const auto authorityEnd = kept.find('/', authorityStart);
    const auto at = kept.substr(0, authorityEnd).rfind('@');
    std::string out;
    if (at != std::string_view::npos && at >= authorityStart) {
        out.append(kept.substr(0, authorityStart));
        out.append(kept.substr(at + 1));
    } else {
        out.append(kept);
    }
    if (kept.size() < url.size()) out.append(url[kept.size()] == '?' ? "?..." : "#...");
    return out;
}

}  // namespace pf
