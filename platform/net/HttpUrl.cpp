#include "platform/net/HttpUrl.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <cctype>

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
    // Tolerant: a server's Location may carry spaces or raw UTF-8, which come out escaped.
    const QUrl from(QString::fromStdString(base.origin() + base.target), QUrl::TolerantMode);
    const QUrl relative(QString::fromUtf8(reference.data(), static_cast<qsizetype>(reference.size())),
                        QUrl::TolerantMode);
    if (reference.empty() || !from.isValid() || !relative.isValid()) return std::nullopt;
    // The address in escaped form (a host name in its ASCII form), read back as any other.
    const QByteArray resolved = from.resolved(relative).toEncoded();
    auto to = parseHttpUrl(std::string_view(resolved.constData(), static_cast<std::size_t>(resolved.size())));
    // A reference without a host of its own stays with the base's host as it was written: Qt
    // writes some IPv6 addresses its own way, which would look like another host.
    if (to && relative.scheme().isEmpty() && relative.authority().isEmpty()) to->host = base.host;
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
