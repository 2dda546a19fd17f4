// cpp-httplib does the wire work: it is a small blocking client, which suits worker threads that
// hand their results to our own run loop, where Qt's network stack would want an event loop of
// its own on every thread.
#include "platform/net/HttpTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <type_traits>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Url.h"
#include "platform/net/HostLookup.h"
#include "platform/net/HttpUrl.h"

namespace pf::detail {

void TransportControl::cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    // Never blocks (see SocketWatch), so holding the lock here costs the caller nothing.
    if (m_stop) m_stop();
}

bool TransportControl::attach(std::function<void()> stop) {
    std::lock_guard lock(m_mutex);
    if (m_cancelled) return false;
    // Stamped on the clock the run loop's timers use, so a time-out kept there (the request
    // road's) counts from here and not from when the request began to wait for a worker.
    if (m_clock) m_sentAt = m_clock->now();
    m_stop = std::move(stop);
    return true;
}

bool TransportControl::resend() {
    std::lock_guard lock(m_mutex);
    return !m_cancelled;
}

std::optional<double> TransportControl::sentAt() const {
    std::lock_guard lock(m_mutex);
    return m_sentAt;
}

void TransportControl::detach() {
    std::lock_guard lock(m_mutex);
    m_stop = nullptr;
}

namespace {

using SteadyClock = std::chrono::steady_clock;

std::chrono::microseconds toMicros(double seconds) {
    if (!(seconds > 0)) seconds = 0.001;
    if (seconds > 86400) seconds = 86400;
    return std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

HttpError makeError(HttpError::Code code, std::string message) {
    HttpError e;
    e.code = code;
    e.message = std::move(message);
    return e;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The head of the reply being read (its status line and header lines, through the blank line
// that ends them) as it came. The library decodes every header value it reads as if it were an
// escaped address, so a Location's "%26" would reach us as "&" and the next server would read
// another query; the Location is read from here instead. An interim reply's head (1xx) gives way
// to the one that follows.
//
// The head ends where the library ends it: at a line of CR LF alone. The library reads a line up
// to each LF; within the head, a line ends at an LF, a CR before it aside, so a Location on a line
// ending in an LF alone is neither lost nor run into the next line (whose bytes would otherwise be
// sent on, escaped, as part of the address). A CR alone ends the value it stands in, and what
// follows it on its line is no field: a server that echoes the client's text into a header must
// not be able to slip a Location in behind a CR.
class ReplyHead {
public:
    void clear() {
        m_bytes.clear();
        m_complete = false;
    }
    // The next bytes read from the connection.
    void take(std::string_view data) {
        static constexpr std::string_view kEnd = "\n\r\n";  // a line's end, then the blank line
        while (!m_complete && !data.empty()) {
            const std::size_t from = m_bytes.size() < kEnd.size() - 1 ? 0 : m_bytes.size() - (kEnd.size() - 1);
            m_bytes.append(data);
            const std::size_t blank = m_bytes.find(kEnd, from);
            if (blank == std::string::npos) {
                // No server writes a head this long: it is dropped, and with it the Location.
                if (m_bytes.size() > kLongestHead) {
                    m_bytes.clear();
                    m_complete = true;
                }
                return;
            }
            const std::size_t end = blank + kEnd.size();
            data = data.substr(data.size() - (m_bytes.size() - end));
            m_bytes.resize(end);
            const std::size_t space = m_bytes.find(' ');
            const bool interim = space != std::string::npos && space + 1 < m_bytes.size() && m_bytes[space + 1] == '1';
            if (interim) m_bytes.clear();
            else m_complete = true;
        }
    }
    // The first Location's value as the server wrote it (blanks around it aside); empty without one.
    std::string location() const {
        std::string_view rest(m_bytes);
        nextLine(rest);  // the status line
        while (!rest.empty()) {
            const std::string_view line = nextLine(rest);
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos || !equalsIgnoreCase(line.substr(0, colon), "Location")) continue;
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            return std::string(value);
        }
        return {};
    }

private:
    // The line `rest` starts with, up to its first CR, or its LF; the whole line goes off `rest`.
    static std::string_view nextLine(std::string_view& rest) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        return line.substr(0, line.find('\r'));
    }

    static constexpr std::size_t kLongestHead = 256 * 1024;
    std::string m_bytes;
    bool m_complete = false;
};

// The stream of one exchange, passing on everything and keeping a copy of the reply's head.
class HeadKeepingStream final : public httplib::Stream {
public:
    HeadKeepingStream(httplib::Stream& stream, ReplyHead& head) : m_stream(stream), m_head(head) {}
    bool is_readable() const override { return m_stream.is_readable(); }
    bool is_writable() const override { return m_stream.is_writable(); }
    ssize_t read(char* data, std::size_t size) override {
        const ssize_t got = m_stream.read(data, size);
        if (got > 0) m_head.take(std::string_view(data, static_cast<std::size_t>(got)));
        return got;
    }
    ssize_t write(const char* data, std::size_t size) override { return m_stream.write(data, size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { m_stream.get_remote_ip_and_port(ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { m_stream.get_local_ip_and_port(ip, port); }
    socket_t socket() const override { return m_stream.socket(); }

private:
    httplib::Stream& m_stream;
    ReplyHead& m_head;
};

// A stream over a TLS connection the client has set up. The library's own is not in its
// interface, so HeadKeepingClient reads secure connections through this one, which waits for the
// socket as the client's time-outs allow, as the library's does.
class TlsStream final : public httplib::Stream {
public:
    TlsStream(int fd, SSL* ssl, std::chrono::microseconds readWait, std::chrono::microseconds writeWait)
        : m_fd(fd), m_ssl(ssl), m_readWait(readWait), m_writeWait(writeWait) {
        // A record that carries no data (a session ticket) then ends a read instead of blocking it.
        SSL_clear_mode(ssl, SSL_MODE_AUTO_RETRY);
    }
    bool is_readable() const override { return SSL_pending(m_ssl) > 0 || ready(POLLIN, m_readWait); }
    bool is_writable() const override { return ready(POLLOUT, m_writeWait); }
    ssize_t read(char* data, std::size_t size) override {
        while (is_readable()) {
            const int got = SSL_read(m_ssl, data, clamped(size));
            if (got > 0) return got;
            // The server closed the connection, with a closing alert or without one (as many do
            // after a reply read to the close): the end of what it sent, as the library reads it.
            if (got == 0) return 0;
            if (SSL_get_error(m_ssl, got) != SSL_ERROR_WANT_READ) return -1;
        }
        return -1;
    }
    ssize_t write(const char* data, std::size_t size) override {
        while (is_writable()) {
            const int put = SSL_write(m_ssl, data, clamped(size));
            if (put > 0) return put;
            if (SSL_get_error(m_ssl, put) != SSL_ERROR_WANT_WRITE) return -1;
        }
        return -1;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return m_fd; }

private:
    static int clamped(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }
    bool ready(short events, std::chrono::microseconds wait) const {
        pollfd watched{m_fd, events, 0};
        const auto milliseconds = static_cast<int>(std::min<long long>((wait.count() + 999) / 1000, INT_MAX));
        int answer = 0;
        do {
            answer = ::poll(&watched, 1, milliseconds);
        } while (answer < 0 && errno == EINTR);
        return answer > 0;
    }
    template <class Name>
    void address(Name name, std::string& ip, int& port) const {
        sockaddr_storage storage{};
        socklen_t length = sizeof(storage);
        auto* where = reinterpret_cast<sockaddr*>(&storage);
        char host[NI_MAXHOST];
        char service[NI_MAXSERV];
        if (name(m_fd, where, &length) == 0 &&
            ::getnameinfo(where, length, host, sizeof(host), service, sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(service);
        }
    }

    const int m_fd;
    SSL* const m_ssl;
    const std::chrono::microseconds m_readWait;
    const std::chrono::microseconds m_writeWait;
};

// A client that keeps the head of each reply it reads in `head`. The library makes the stream of
// each exchange in a step of its own that a subclass may replace but not call: for plain
// connections the library's stream is made as the library does it, for TLS our own.
template <class Base>
class HeadKeepingClient final : public Base {
public:
    HeadKeepingClient(const std::string& host, int port, ReplyHead& head) : Base(host, port), m_head(head) {}

private:
    bool process_socket(const typename Base::Socket& socket, std::function<bool(httplib::Stream&)> callback) override {
        m_head.clear();
        auto keepingHead = [&](httplib::Stream& stream) {
            HeadKeepingStream keeping(stream, m_head);
            return callback(keeping);
        };
        if constexpr (std::is_same_v<Base, httplib::SSLClient>) {
            TlsStream stream(socket.sock, socket.ssl, wait(this->read_timeout_sec_, this->read_timeout_usec_),
                             wait(this->write_timeout_sec_, this->write_timeout_usec_));
            return keepingHead(stream);
        } else {
            return httplib::detail::process_client_socket(socket.sock, this->read_timeout_sec_, this->read_timeout_usec_,
                                                          this->write_timeout_sec_, this->write_timeout_usec_,
                                                          keepingHead);
        }
    }
    static std::chrono::microseconds wait(time_t seconds, time_t micros) {
        return std::chrono::seconds(seconds) + std::chrono::microseconds(micros);
    }

    ReplyHead& m_head;
};

// A client and the head of the last reply it read. Each thread keeps one open per origin.
struct Connection {
    ReplyHead head;  // outlives the client, which writes to it
    std::unique_ptr<httplib::ClientImpl> client;
    SteadyClock::time_point lastUsed;
};
std::atomic<std::size_t> g_keptCount{0};

class ConnectionPool {
public:
    ~ConnectionPool() { g_keptCount -= m_kept.size(); }
    Connection& slot(const std::string& origin) {
        auto [it, added] = m_kept.try_emplace(origin);
        if (added) ++g_keptCount;
        return it->second;
    }
    void drop(const std::string& origin) {
        if (m_kept.erase(origin) > 0) --g_keptCount;
    }
    void closeIdle(std::chrono::duration<double> idle) {
        const auto now = SteadyClock::now();
        std::erase_if(m_kept, [&](const auto& entry) {
            const bool stale = now - entry.second.lastUsed >= idle;
            if (stale) --g_keptCount;
            return stale;
        });
    }

private:
    std::map<std::string, Connection> m_kept;
};

// What a cancel on another thread breaks off: the socket a request is using, or the host-name
// lookup it waits for. Shutting a socket down breaks off a connect in progress and a blocked read
// or write at once and never waits; the client's own stop() would wait for a connect to end, up
// to the whole time-out, and a cancel comes from the main thread. The socket is watched through
// a copy of its descriptor, which keeps the number from going to another socket while a cancel
// may still use it.
class ExchangeWatch {
public:
    ExchangeWatch() = default;
    ~ExchangeWatch() { release(); }
    ExchangeWatch(const ExchangeWatch&) = delete;
    ExchangeWatch& operator=(const ExchangeWatch&) = delete;

    // The request now uses this socket (a kept one, or one the client just made, before it
    // connects). After a cancel, a new socket is shut down before it connects: it carries
    // nothing to the server.
    void adopt(int fd) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        std::lock_guard lock(m_mutex);
        closeCopy();
        m_fd = copy;
        if (m_shut && m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    }
    // Resolves `host`, waiting until the answer, a cancel or the deadline, whichever comes
    // first: nothing for the last two.
    std::optional<std::vector<std::string>> lookUp(const std::string& host, int port,
                                                   SteadyClock::time_point deadline) {
        std::shared_ptr<HostLookup> lookup;
        {
            std::lock_guard lock(m_mutex);
            if (m_shut) return std::nullopt;  // cancelled first: no lookup is started
            lookup = std::make_shared<HostLookup>(host, port);
            m_lookup = lookup;
        }
        auto addresses = lookup->wait(deadline);
        std::lock_guard lock(m_mutex);
        m_lookup.reset();
        return addresses;
    }
    void shutDown() {
        std::lock_guard lock(m_mutex);
        m_shut = true;
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
        if (m_lookup) m_lookup->abandon();
    }
    void release() {
        std::lock_guard lock(m_mutex);
        closeCopy();
    }

private:
    void closeCopy() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    std::mutex m_mutex;
    int m_fd = -1;
    std::shared_ptr<HostLookup> m_lookup;
    bool m_shut = false;
};

// As many redirects as browsers follow before giving up.
constexpr int kMaxRedirects = 20;

// What a reply makes of the request: it is the answer, it sends the request on to `to`, or it is
// a redirect that is not followed and ends the request with an error.
struct RedirectStep {
    enum class Kind { Answer, Follow, Refuse };
    Kind kind = Kind::Answer;
    HttpUrl to;
};

RedirectStep redirectStep(const HttpUrl& from, int status, const std::string& location) {
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return {};
    // A Location that leads nowhere over http or https (a script, a mail address, none at all)
    // leaves the redirect itself as the answer.
    auto to = resolveHttpUrl(from, location);
    if (!to) return {};
    // What was asked over TLS never goes on in clear text, where anyone on the way could read
    // the request and change the answer.
    if (from.scheme == "https" && to->scheme == "http") return {RedirectStep::Kind::Refuse, std::move(*to)};
    return {RedirectStep::Kind::Follow, std::move(*to)};
}

// Makes `request`, just answered with a redirect `status` from `from`, the request for `to`.
void redirectRequest(httplib::Request& request, int status, const HttpUrl& from, const HttpUrl& to) {
    // A "see other" is fetched with GET, as the answer to what was sent; so is a POST moved with
    // 301 or 302, as browsers have always done. 307 and 308 keep the method and the body.
    const bool read = request.method == "GET" || request.method == "HEAD";
    if ((status == 303 && !read) || ((status == 301 || status == 302) && request.method == "POST")) {
        request.method = "GET";
        request.body.clear();
        for (const char* name : {"Content-Length", "Content-Type", "Content-Encoding", "Content-Language"})
            request.headers.erase(name);
    }
    // Credentials are meant for the origin they were given for, and an open redirect on it must
    // not hand them to another. (The headers' map compares names without case.)
    if (!from.sameOrigin(to)) {
        for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization"}) request.headers.erase(name);
    }
}

std::mutex g_authoritiesMutex;
std::string g_authorities;

std::string certificateAuthorities() {
    std::lock_guard lock(g_authoritiesMutex);
    return g_authorities;
}

// The name a certificate is checked against and the handshake carries: a host name written with
// a final dot (an absolute name) is the same host without it.
std::string_view withoutFinalDot(std::string_view host) {
    if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
    return host;
}

// The library names the host in the handshake as the address writes it, but the handshake may
// carry only a host name, and that without a final dot: an address is taken back, and a final
// dot left off, as the handshake starts, before its first message is written.
void nameServerInHandshake(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_HANDSHAKE_START)) return;
    const char* given = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    if (!given) return;
    const std::string written(given);
    const std::string name(withoutFinalDot(written));
    auto* named = const_cast<SSL*>(ssl);
    if (isNumericHost(written)) SSL_set_tlsext_host_name(named, nullptr);
    else if (name != written) SSL_set_tlsext_host_name(named, name.c_str());
}

// The first error the certificate check met in the last handshake on this thread (X509_V_OK:
// none). A handshake runs on the thread that sends, within the library's send, which says only
// that it failed; the error says why.
thread_local int t_certificateError = X509_V_OK;

// Whether the server's certificate names the host asked once the final dots of its DNS names are
// left off. A name written with a final dot is the same host without it, and the name asked is
// checked without it; OpenSSL compares the certificate's names as they are written, so those
// written with a final dot are checked once more without it, by OpenSSL's own rules (wildcards
// included), in a certificate that holds nothing else.
bool namesHostWithoutFinalDots(X509_STORE_CTX* store) {
    X509_VERIFY_PARAM* expected = X509_STORE_CTX_get0_param(store);
    const char* host = X509_VERIFY_PARAM_get0_host(expected, 0);
    X509* server = X509_STORE_CTX_get0_cert(store);
    if (!host || !server) return false;
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(server, NID_subject_alt_name, nullptr, nullptr));
    GENERAL_NAMES* undotted = sk_GENERAL_NAME_new_null();
    for (int i = 0; names && undotted && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type != GEN_DNS) continue;
        const int length = ASN1_STRING_length(name->d.dNSName);
        const unsigned char* text = ASN1_STRING_get0_data(name->d.dNSName);
        if (length < 2 || text[length - 1] != '.') continue;
        GENERAL_NAME* shorter = GENERAL_NAME_new();
        ASN1_IA5STRING* value = ASN1_IA5STRING_new();
        if (shorter && value && ASN1_STRING_set(value, text, length - 1) == 1) {
            GENERAL_NAME_set0_value(shorter, GEN_DNS, value);
            value = nullptr;
            if (sk_GENERAL_NAME_push(undotted, shorter) > 0) shorter = nullptr;
        }
        ASN1_IA5STRING_free(value);
        GENERAL_NAME_free(shorter);
    }
    bool named = false;
    if (undotted && sk_GENERAL_NAME_num(undotted) > 0) {
        X509* bare = X509_new();
        named = bare && X509_add1_ext_i2d(bare, NID_subject_alt_name, undotted, 0, X509V3_ADD_DEFAULT) == 1 &&
                X509_check_host(bare, host, 0, X509_VERIFY_PARAM_get_hostflags(expected), nullptr) == 1;
        X509_free(bare);
    }
    GENERAL_NAMES_free(undotted);
    GENERAL_NAMES_free(names);
    return named;
}

// OpenSSL's verdict on each step of the certificate check, taken as it stands but for a name that
// matches once final dots are left off. The first refusal ends the check, and is kept for the
// error's message.
int checkCertificate(int passed, X509_STORE_CTX* store) {
    if (passed) return 1;
    const int error = X509_STORE_CTX_get_error(store);
    if (error == X509_V_ERR_HOSTNAME_MISMATCH && namesHostWithoutFinalDots(store)) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    if (t_certificateError == X509_V_OK) t_certificateError = error;
    return 0;
}

// Sends `request` with `client`, keeping why a handshake is refused from here on.
httplib::Result sendRecordingHandshake(httplib::ClientImpl& client, const httplib::Request& request) {
    t_certificateError = X509_V_OK;
    ERR_clear_error();
    return client.send(request);
}

// Why the handshake of the last send on this thread was refused, for the error's message (and so
// for logs; what the user sees is the app's own message): the certificate names another host or
// address, comes from no authority trusted, is out of its dates, or else what OpenSSL found wrong
// in the handshake, its first error (the library's shutting down of the handshake it left adds
// one of its own, which says nothing). OpenSSL's queue of errors is left empty.
std::string handshakeRefusal() {
    unsigned long first = 0;
    while (const unsigned long queued = ERR_get_error()) {
        const bool shutDown = ERR_GET_LIB(queued) == ERR_LIB_SSL && ERR_GET_REASON(queued) == SSL_R_SHUTDOWN_WHILE_IN_INIT;
        if (!first && !shutDown) first = queued;
    }
    std::string why;
    switch (t_certificateError) {
        case X509_V_OK:
            why = "the handshake failed";
            if (const char* reason = first ? ERR_reason_error_string(first) : nullptr) why += std::string(" (") + reason + ")";
            return why;
        case X509_V_ERR_HOSTNAME_MISMATCH:
            why = "the certificate does not name the host asked";
            break;
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            why = "the certificate does not name the address asked";
            break;
        case X509_V_ERR_CERT_HAS_EXPIRED:
            why = "the certificate has expired";
            break;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            why = "the certificate is not valid yet";
            break;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
            why = "the certificate is not from an authority trusted";
            break;
        default:
            why = "the certificate was refused";
            break;
    }
    return why + " (" + X509_verify_cert_error_string(t_certificateError) + ")";
}

// Has OpenSSL check in the handshake that the server's certificate comes from an authority
// trusted and names `host`: the name among its DNS names (each of them, and the name, written with
// a final dot or without), or for an address written out, that address among its addresses. The
// common name is never read, as browsers do: a certificate that names other hosts, or none, is
// not one for this host whatever its common name says. The library's own check of the name is
// left off: it compares an IPv6 address with each address of the certificate as 16 bytes, reading
// past an IPv4 one, and falls back on the common name. A handshake that fails the check ends with
// an error before anything is sent.
void checkServerInHandshake(SSL_CTX* context, const std::string& host) {
    X509_VERIFY_PARAM* expected = SSL_CTX_get0_param(context);
    in_addr v4{};
    in6_addr v6{};
    bool named = false;
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        named = X509_VERIFY_PARAM_set1_ip(expected, reinterpret_cast<const unsigned char*>(&v4), sizeof(v4)) == 1;
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        // An IPv4 address written as IPv6 is that IPv4 host, and its certificate names it so.
        const bool mapped = IN6_IS_ADDR_V4MAPPED(&v6);
        named = X509_VERIFY_PARAM_set1_ip(expected, v6.s6_addr + (mapped ? 12 : 0), mapped ? 4 : sizeof(v6)) == 1;
    } else {
        X509_VERIFY_PARAM_set_hostflags(expected,
                                        X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
        const std::string_view name = withoutFinalDot(host);
        named = X509_VERIFY_PARAM_set1_host(expected, name.data(), name.size()) == 1;
    }
    SSL_CTX_set_info_callback(context, nameServerInHandshake);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, checkCertificate);
    if (!named) return;  // then no authority is trusted, and no handshake passes
    if (const std::string authorities = certificateAuthorities(); !authorities.empty())
        SSL_CTX_load_verify_locations(context, authorities.c_str(), nullptr);
    else
        SSL_CTX_set_default_verify_paths(context);
}

// The host and the port go to the client apart: its reading of "scheme://host:port" takes only
// digits and colons between brackets, so an IPv6 address with letters, as every global one has,
// would not be reached.
std::unique_ptr<httplib::ClientImpl> makeClient(const HttpUrl& at, ReplyHead& head) {
    if (at.scheme != "https") return std::make_unique<HeadKeepingClient<httplib::ClientImpl>>(at.host, at.port, head);
    auto client = std::make_unique<HeadKeepingClient<httplib::SSLClient>>(at.host, at.port, head);
    // Off, the library neither loads authorities nor turns the handshake's own check off.
    client->enable_server_certificate_verification(false);
    checkServerInHandshake(client->ssl_context(), at.host);
    return client;
}

ConnectionPool& threadPool() {
    thread_local ConnectionPool pool;
    return pool;
}

}  // namespace

void setCertificateAuthorities(std::string pemFile) {
    std::lock_guard lock(g_authoritiesMutex);
    g_authorities = std::move(pemFile);
}

void closeIdleConnections(double seconds) { threadPool().closeIdle(std::chrono::duration<double>(seconds)); }

std::size_t keptConnectionCount() { return g_keptCount.load(); }

HttpResult performHttp(const HttpRequest& request, const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                       TransportControl* control) {
    HttpResult result;
    const std::string escaped = Url::escapeAddress(request.url);
    result.response.url = escaped;
    auto url = parseHttpUrl(escaped);
    if (!url) {
        result.error = makeError(HttpError::Code::BadAddress, "not an http or https address");
        return result;
    }
    if (control && control->isCancelled()) {
        result.error = makeError(HttpError::Code::Cancelled, "cancelled");
        return result;
    }

    const auto start = SteadyClock::now();
    const auto limit = toMicros(request.timeout);
    // With `timeoutWithoutData` the deadline moves on with every arrival of bytes (keepGoing).
    auto deadline = start + limit;
    auto remaining = [&] {
        if (request.timeoutWithoutData) return limit;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
        return left.count() > 1000 ? left : std::chrono::microseconds(1000);
    };

    // Each worker thread keeps one open connection per origin for reads, so a run of requests to
    // the API server does not pay a new connection each time. Uploads and requests that change
    // something on the server always get a fresh one.
    const bool reusable = (request.method == "GET" || request.method == "HEAD") && request.idempotent;
    ConnectionPool& pool = threadPool();

    httplib::Request req;
    req.method = request.method;
    for (const auto& [name, value] : request.headers) {
        // The length is always the body's own, and the host the address's (each redirect's
        // included); a caller's figure could only disagree with them.
        if (equalsIgnoreCase(name, "Content-Length") || equalsIgnoreCase(name, "Host")) continue;
        req.headers.emplace(name, value);
    }
    // The library names a body's length, and an empty one's for POST, PUT and PATCH; another
    // method that may carry a body (DELETE...) is given it here. Named twice, even alike, it
    // makes servers refuse the request.
    if (!request.body.empty()) {
        req.body.assign(request.body.begin(), request.body.end());
    } else if (request.method != "GET" && request.method != "HEAD" && request.method != "POST" &&
               request.method != "PUT" && request.method != "PATCH") {
        req.headers.emplace("Content-Length", "0");
    }

    // The address being asked: the request's own, then each redirect's.
    HttpUrl at = *url;
    // Whether the body of the reply being read is the answer (a redirect's is dropped), decided
    // as its head arrives.
    bool bodyIsAnswer = true;
    Bytes body;
    std::uint64_t received = 0;
    HttpBodySink* sink = request.bodySink.get();
    bool sinkWants = false;
    bool sinkFailed = false;
    bool pastDeadline = false;
    // Called as bytes arrive.
    auto keepGoing = [&] {
        if (control && control->isCancelled()) return false;
        if (request.timeoutWithoutData) {
            deadline = SteadyClock::now() + limit;
            return true;
        }
        if (SteadyClock::now() >= deadline) {
            pastDeadline = true;
            return false;
        }
        return true;
    };
    // The head of the reply being read as it came, for its Location (see ReplyHead), and the
    // Location of the last reply.
    const ReplyHead* replyHead = nullptr;
    std::string replyLocation;
    // Called for the head of each reply that has a body; only the final reply reaches the sink
    // (never a redirect being followed).
    req.response_handler = [&](const httplib::Response& head) {
        if (control && control->isCancelled()) return false;
        bodyIsAnswer = redirectStep(at, head.status, replyHead->location()).kind == RedirectStep::Kind::Answer;
        if (!bodyIsAnswer || !sink) return true;
        HttpResponse response;
        response.url = escaped;
        response.statusCode = head.status;
        for (const auto& [name, value] : head.headers) response.headers.emplace_back(name, value);
        sinkWants = sink->begin(response);
        return true;
    };
    req.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        received += size;
        // Bytes read after a cancel go nowhere: a download's file may already belong to another.
        if (control && control->isCancelled()) return false;
        if (!bodyIsAnswer) {
            // a redirect's body says nothing the request needs
        } else if (!sink) {
            body.insert(body.end(), bytes, bytes + size);
        } else if (sinkWants && !sink->write(bytes, size)) {
            sinkFailed = true;
            return false;
        }
        return keepGoing();
    };
    req.progress = [&](std::uint64_t current, std::uint64_t total) {
        if (progress) progress(current, total);
        return keepGoing();
    };

    // The last moment a cancel keeps the request from the server; from here it breaks it off,
    // the host-name lookups included.
    ExchangeWatch watch;
    if (control && !control->attach([&watch] { watch.shutDown(); })) {
        result.error = makeError(HttpError::Code::Cancelled, "cancelled");
        return result;
    }

    // One exchange with `at`: nothing when it ended before the request could go out (the lookup
    // was cancelled, ran out of time or found no address).
    bool hostUnknown = false;
    // Why the last handshake was refused.
    std::string refusal;
    auto exchange = [&]() -> std::optional<httplib::Result> {
        Connection fresh;
        Connection& connection = reusable ? pool.slot(at.origin()) : fresh;
        const bool reused = reusable && connection.client && connection.client->is_socket_open();
        if (!connection.client) {
            connection.client = makeClient(at, connection.head);
            connection.client->set_keep_alive(reusable);
        }
        connection.lastUsed = SteadyClock::now();
        httplib::ClientImpl& client = *connection.client;
        replyHead = &connection.head;
        // The client would resolve the host's name itself, in a lookup nothing can break off;
        // it connects to the addresses resolved here instead, and still names the host to the
        // server. A kept connection that is open needs none; if the server closed it meanwhile,
        // the client connects again to the address it was given last.
        std::vector<std::string> addresses;
        if (!reused && !isNumericHost(at.host)) {
            auto found = watch.lookUp(at.host, at.port, request.timeoutWithoutData ? SteadyClock::now() + limit : deadline);
            if (!found) {
                // cancelled (which the outcome tells first) or out of time
                if (reusable) pool.drop(at.origin());
                pastDeadline = true;
                return std::nullopt;
            }
            if (found->empty()) {
                if (reusable) pool.drop(at.origin());
                hostUnknown = true;
                return std::nullopt;
            }
            addresses = std::move(*found);
        }
        std::size_t nextAddress = 0;
        auto connectToNext = [&] {
            if (nextAddress < addresses.size()) client.set_hostname_addr_map({{at.host, addresses[nextAddress++]}});
        };
        auto setTimeouts = [&] {
            // The socket time-outs end a little after the deadline, so a silent server is
            // reported as a time-out and not as a broken connection. They count the wait for
            // each read or write, so with `timeoutWithoutData` each is the whole limit.
            const auto slack = std::chrono::milliseconds(20);
            client.set_connection_timeout(remaining() + slack);
            client.set_read_timeout(remaining() + slack);
            client.set_write_timeout(remaining() + slack);
        };
        client.set_url_encode(false);  // escaped once above
        client.set_tcp_nodelay(true);  // small requests on a kept connection must not wait for acks
        client.set_follow_location(false);  // followed here, each new host resolved as above
        setTimeouts();
        connectToNext();
        req.path = at.target;
        // Named here rather than by the client, which would leave an IPv6 address on the
        // scheme's own port without its brackets.
        req.headers.erase("Host");
        req.headers.emplace("Host", at.hostHeader());
        if (control) {
            if (reused) watch.adopt(client.socket());
            // Every socket the client makes for this request (the first, one in place of a kept
            // connection the server closed, one for another address) is watched before it
            // connects.
            client.set_socket_options([&watch](socket_t sock) { watch.adopt(sock); });
        }
        received = 0;
        bodyIsAnswer = true;
        httplib::Result res = sendRecordingHandshake(client, req);
        // A host with several addresses: the next is tried while none could be connected to
        // (nothing was sent), as the client itself does with the addresses it resolves.
        while (!res && res.error() == httplib::Error::Connection && nextAddress < addresses.size() &&
               SteadyClock::now() < deadline && (!control || control->resend())) {
            connectToNext();
            setTimeouts();
            res = sendRecordingHandshake(client, req);
        }
        // A kept connection the server closed meanwhile fails before any reply; a read is then
        // sent once more on a new connection (only reads ever use kept connections), decided
        // against a cancel as the first send was.
        if (reused && !res && received == 0 && SteadyClock::now() < deadline &&
            (res.error() == httplib::Error::Read || res.error() == httplib::Error::Write) &&
            (!control || control->resend())) {
            res = sendRecordingHandshake(client, req);
        }
        replyLocation = connection.head.location();
        if (!res && res.error() == httplib::Error::SSLConnection) refusal = handshakeRefusal();
        // The client keeps its socket; the copy goes with the exchange.
        watch.release();
        if (control) client.set_socket_options(nullptr);
        if (reusable && (!res || res.error() != httplib::Error::Success)) pool.drop(at.origin());
        else if (reusable) pool.slot(at.origin()).lastUsed = SteadyClock::now();
        return res;
    };

    std::optional<httplib::Result> res;
    bool tooManyRedirects = false;
    bool redirectRefused = false;
    for (int hops = 0;; ++hops) {
        res = exchange();
        if (!res || !*res || res->error() != httplib::Error::Success) break;
        // Decided from the reply itself, whatever the method: the library shows no head to
        // `response_handler` for a reply without a body (a HEAD's, a 204).
        const RedirectStep step = redirectStep(at, (*res)->status, replyLocation);
        if (step.kind == RedirectStep::Kind::Answer) break;
        if (step.kind == RedirectStep::Kind::Refuse) {
            redirectRefused = true;
            break;
        }
        if (hops == kMaxRedirects || (control && !control->resend())) {
            tooManyRedirects = hops == kMaxRedirects;
            break;
        }
        redirectRequest(req, (*res)->status, at, step.to);
        at = step.to;
    }
    if (control) control->detach();

    const bool cancelled = control && control->isCancelled();
    if (SteadyClock::now() >= deadline) pastDeadline = true;
    if (res && *res && res->error() == httplib::Error::Success && !cancelled && !tooManyRedirects &&
        !redirectRefused) {
        result.response.statusCode = (*res)->status;
        for (const auto& [name, value] : (*res)->headers) result.response.headers.emplace_back(name, value);
        result.body = std::move(body);
        return result;
    }
    if (res && *res) result.response.statusCode = (*res)->status;

    if (cancelled) {
        result.error = makeError(HttpError::Code::Cancelled, "cancelled");
    } else if (sinkFailed) {
        result.error = makeError(HttpError::Code::ConnectionLost, "the body could not be kept");
    } else if (pastDeadline) {
        result.error = makeError(HttpError::Code::TimedOut, "the request timed out");
    } else if (hostUnknown) {
        result.error = makeError(HttpError::Code::CannotConnect, "the host name was not found");
    } else if (tooManyRedirects) {
        result.error = makeError(HttpError::Code::Unknown, "too many redirects");
    } else if (redirectRefused) {
        result.error = makeError(HttpError::Code::Unknown, "a redirect from https to http is not followed");
    } else if (!res) {
        result.error = makeError(HttpError::Code::Unknown, "no exchange");
    } else {
        switch (res->error()) {
            case httplib::Error::SSLConnection:
                result.error = makeError(HttpError::Code::CannotConnect, httplib::to_string(res->error()) + ": " + refusal);
                break;
            case httplib::Error::Connection:
            case httplib::Error::BindIPAddress:
            case httplib::Error::SSLLoadingCerts:
            case httplib::Error::SSLServerVerification:
                result.error = makeError(HttpError::Code::CannotConnect, httplib::to_string(res->error()));
                break;
            case httplib::Error::ConnectionTimeout:
                result.error = makeError(HttpError::Code::TimedOut, "the request timed out");
                break;
            case httplib::Error::Read:
            case httplib::Error::Write:
            case httplib::Error::Canceled:
                result.error = makeError(HttpError::Code::ConnectionLost, httplib::to_string(res->error()));
                break;
            default:
                result.error = makeError(HttpError::Code::Unknown, httplib::to_string(res->error()));
                break;
        }
    }
    return result;
}

}  // namespace pf::detail
