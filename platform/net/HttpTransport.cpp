// libcurl does the wire work: connecting, TLS, writing the request, reading the reply's head and
// body (Content-Length, chunked, to the close, interim replies) and keeping connections. Nothing
// here reads or writes HTTP itself; the reply's head is taken as curl hands it over, line by line,
// so what a reply says (its status, its Location, where its body begins and ends) is what curl
// read. Around it, this file keeps what the request road decides itself: host names resolved by
// HostLookup (which a cancel can walk away from), redirects followed by the road's own rules,
// certificates matched against names as browsers match them, time-outs and cancels.
//
// Each thread drives its requests with one multi handle of its own (CurlDriver), whose connection
// cache keeps a few connections for reads. A request is a short road: its host's addresses handed
// to curl, the handle set up, the transfer run, its outcome read, and on to the next address while
// redirects lead on; the worker waits in curl_multi_poll, which a cancel on another thread wakes
// (curl_multi_wakeup) without ever blocking.
#include "platform/net/HttpTransport.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Url.h"
#include "platform/net/HostLookup.h"
#include "platform/net/HttpUrl.h"

namespace pf::detail {

void TransportControl::cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    // Never blocks (see ExchangeWatch), so holding the lock here costs the caller nothing.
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

// What curl finds when nothing is said: its own certificate authorities, read once from a handle
// before any request sets its own.
struct CurlDefaults {
    std::string caInfo;
    std::string caPath;
};

// libcurl is set up once for the process, before its first handle, and never torn down: the
// threads that keep handles may outlive any moment a cleanup could pick. OpenSSL, under it, is
// kept from tearing itself down as the process exits for the same reason: its exit handler runs
// before the statics whose workers use it have ended, which would pull its state from under a
// request still running and leave those threads' own state unfreed when they end.
const CurlDefaults& curlDefaults() {
    static const CurlDefaults defaults = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CurlDefaults found;
        if (CURL* probe = curl_easy_init()) {
            char* text = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &text) == CURLE_OK && text) found.caInfo = text;
            text = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &text) == CURLE_OK && text) found.caPath = text;
            curl_easy_cleanup(probe);
        }
        return found;
    }();
    return defaults;
}

// What curl calls as it opens and closes a socket, reads a reply (see Exchange), and sets a TLS
// connection up.
curl_socket_t openSocket(void* driver, curlsocktype, curl_sockaddr* address);
int closeSocket(void*, curl_socket_t socket);
std::size_t onHeader(char* data, std::size_t, std::size_t size, void* driver);
std::size_t onBody(char* data, std::size_t, std::size_t size, void* driver);
int onProgress(void* driver, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t sent);
CURLcode checkServerInHandshake(CURL*, void* sslContext, void* hostAsked);

struct Exchange;

// A list of strings for curl, freed with it.
struct CurlList {
    curl_slist* list = nullptr;
    CurlList() = default;
    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;
    ~CurlList() { curl_slist_free_all(list); }
    void add(const std::string& line) {
        if (curl_slist* longer = curl_slist_append(list, line.c_str())) list = longer;
    }
    void clear() {
        curl_slist_free_all(list);
        list = nullptr;
    }
};

// Sockets curl holds open for the transport, over all threads (see openSocket).
std::atomic<std::size_t> g_openSockets{0};

std::atomic<std::size_t> g_replyLimit{kMaxReplyInMemory};

// The hosts whose addresses a worker's curl holds, handed over by the transport (curl keeps them
// in the multi handle's table of names until it is told to let them go), the one used last
// first. As many as connections are kept, so the table stays as small as the set of connections.
// A host's addresses are looked up again once an exchange with it failed, in case they changed.
class HandedAddresses {
public:
    // Whether curl holds addresses for `hostAndPort` ("host:port") that are still believed;
    // it then counts as used last.
    bool holds(const std::string& hostAndPort) {
        const auto found = find(hostAndPort);
        if (found == m_hosts.end() || !found->believed) return false;
        std::rotate(m_hosts.begin(), found, found + 1);
        return true;
    }
    // Hands `addresses` ("a,b,[c]") for `hostAndPort` to curl with `toCurl`, which goes with the
    // next transfer; past the bound, the host used longest ago is let go in the same list.
    void hand(const std::string& hostAndPort, const std::string& addresses, CurlList& toCurl) {
        if (const auto found = find(hostAndPort); found != m_hosts.end()) m_hosts.erase(found);
        toCurl.add(hostAndPort + ":" + addresses);
        m_hosts.insert(m_hosts.begin(), {hostAndPort, true});
        if (m_hosts.size() > static_cast<std::size_t>(kKeptConnectionsPerWorker)) {
            toCurl.add("-" + m_hosts.back().hostAndPort);
            m_hosts.pop_back();
        }
    }
    void doubt(const std::string& hostAndPort) {
        if (const auto found = find(hostAndPort); found != m_hosts.end()) found->believed = false;
    }

private:
    struct Host {
        std::string hostAndPort;
        bool believed = true;
    };
    std::vector<Host>::iterator find(const std::string& hostAndPort) {
        return std::find_if(m_hosts.begin(), m_hosts.end(), [&](const Host& host) { return host.hostAndPort == hostAndPort; });
    }
    std::vector<Host> m_hosts;
};

// The request's fields the easy handle was given last (the Host is the address's own), so a run of
// requests that send the same ones hands curl nothing new.
struct SentFields {
    CurlList list;
    HttpHeaders headers;
    std::string host;
    bool made = false;
};

// A worker's curl: one multi handle that drives its transfers and keeps its connections (curl's
// own connection cache, kKeptConnectionsPerWorker at most), and one easy handle each request runs
// on in turn. The multi handle's wake-up pair, which a cancel wakes the worker with, is made once
// with it. What every request asks of curl is set here, so a request hands the easy handle only
// what differs. curl's callbacks reach the exchange running through `current`, which holds one
// only while a transfer runs.
class CurlDriver {
public:
    CurlDriver() {
        curlDefaults();
        errno = 0;
        m_multi = curl_multi_init();
        // curl makes a multi handle without the wake-up pair when it cannot (no descriptor left),
        // and a cancel could not wake it: such a handle is not used. The probe's wake-up only
        // makes the first wait return at once.
        m_failure = errno;
        m_easy = curl_easy_init();
        if (!m_multi || !m_easy || curl_multi_wakeup(m_multi) != CURLM_OK) return;
        m_made = true;
        curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, kKeptConnectionsPerWorker);
        curl_easy_setopt(m_easy, CURLOPT_PATH_AS_IS, 1L);  // escaped once, dot segments resolved: as it stands
        curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // Never a proxy named in the environment; nor is the environment read for one on every
        // request.
        curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
        curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        // curl has OpenSSL check the chain and the dates; the name is checked as the handshake
        // starts (checkServerInHandshake), never by curl, which would fall back on the common
        // name. Each handshake checks the certificate afresh: no session is resumed.
        curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(m_easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, &checkServerInHandshake);
        curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
        curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(m_easy, CURLOPT_CLOSESOCKETFUNCTION, &closeSocket);
        curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    }
    // The kept connections close with the multi handle.
    ~CurlDriver() {
        if (m_easy) curl_easy_cleanup(m_easy);
        if (m_multi) curl_multi_cleanup(m_multi);
    }
    CurlDriver(const CurlDriver&) = delete;
    CurlDriver& operator=(const CurlDriver&) = delete;

    bool made() const { return m_made; }
    // Why it could not be made: the error number the system gave, or 0.
    int failure() const { return m_failure; }
    CURLM* multi() const { return m_multi; }
    CURL* easy() const { return m_easy; }

    Exchange* current = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = "";
    // Why the last socket curl asked for could not be opened (0: none failed).
    int socketError = 0;
    HandedAddresses addresses;
    SentFields fields;
    SteadyClock::time_point lastUsed = SteadyClock::now();

private:
    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    bool m_made = false;
    int m_failure = 0;
};

// Every socket curl opens for the transport is opened here, so the sockets held open are counted
// and a full table of descriptors is told apart from a server that refuses.
curl_socket_t openSocket(void* driver, curlsocktype, curl_sockaddr* address) {
    const int socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket < 0) {
        static_cast<CurlDriver*>(driver)->socketError = errno;
        return CURL_SOCKET_BAD;
    }
    ++g_openSockets;
    return socket;
}

int closeSocket(void*, curl_socket_t socket) {
    --g_openSockets;
    return ::close(socket);
}

// The calling thread's driver, made with its first request and again after it was let go; none
// when it cannot be made (`failure` then says why).
std::unique_ptr<CurlDriver>& threadDriverSlot() {
    thread_local std::unique_ptr<CurlDriver> driver;
    return driver;
}
CurlDriver* threadDriver(int& failure) {
    std::unique_ptr<CurlDriver>& driver = threadDriverSlot();
    if (!driver) {
        auto made = std::make_unique<CurlDriver>();
        failure = made->failure();
        if (!made->made()) return nullptr;
        driver = std::move(made);
    }
    return driver.get();
}

// What a cancel on another thread breaks off: the transfer a request runs, by waking the wait in
// curl_multi_poll (which never blocks the caller), or the host-name lookup it waits for.
class ExchangeWatch {
public:
    ExchangeWatch() = default;
    ExchangeWatch(const ExchangeWatch&) = delete;
    ExchangeWatch& operator=(const ExchangeWatch&) = delete;

    // The request now runs in `multi` (null: none). A cancel that came first has it woken at once.
    void watch(CURLM* multi) {
        std::lock_guard lock(m_mutex);
        m_multi = multi;
        if (m_shut && m_multi) curl_multi_wakeup(m_multi);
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
        if (m_multi) curl_multi_wakeup(m_multi);
        if (m_lookup) m_lookup->abandon();
    }

private:
    std::mutex m_mutex;
    CURLM* m_multi = nullptr;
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

bool isRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

RedirectStep redirectStep(const HttpUrl& from, long status, const std::optional<std::string>& location) {
    if (!isRedirect(status)) return {};
    // A Location that leads nowhere over http or https (a script, a mail address, none at all)
    // leaves the redirect itself as the answer.
    auto to = location ? resolveHttpUrl(from, *location) : std::nullopt;
    if (!to) return {};
    // What was asked over TLS never goes on in clear text, where anyone on the way could read
    // the request and change the answer.
    if (from.scheme == "https" && to->scheme == "http") return {RedirectStep::Kind::Refuse, std::move(*to)};
    return {RedirectStep::Kind::Follow, std::move(*to)};
}

// The request as it goes to the address being asked: a redirect may change its method, drop its
// body and some of its headers.
struct Outgoing {
    std::string method;
    HttpHeaders headers;
    bool body = true;  // the request's body goes with it
};

void eraseHeader(HttpHeaders& headers, std::string_view name) {
    std::erase_if(headers, [&](const auto& header) { return equalsIgnoreCase(header.first, name); });
}

// Makes `request`, just answered with a redirect `status` from `from`, the request for `to`.
void redirectRequest(Outgoing& request, long status, const HttpUrl& from, const HttpUrl& to) {
    // A "see other" is fetched with GET, as the answer to what was sent; so is a POST moved with
    // 301 or 302, as browsers have always done. 307 and 308 keep the method and the body.
    const bool read = request.method == "GET" || request.method == "HEAD";
    if ((status == 303 && !read) || ((status == 301 || status == 302) && request.method == "POST")) {
        request.method = "GET";
        request.body = false;
        for (const char* name : {"Content-Length", "Content-Type", "Content-Encoding", "Content-Language"})
            eraseHeader(request.headers, name);
    }
    // Credentials are meant for the origin they were given for, and an open redirect on it must
    // not hand them to another.
    if (!from.sameOrigin(to)) {
        for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization"}) eraseHeader(request.headers, name);
    }
}

std::mutex g_authoritiesMutex;
std::string g_authorities;

std::string certificateAuthorities() {
    std::lock_guard lock(g_authoritiesMutex);
    return g_authorities;
}

// The name a certificate is checked against: a host name written with a final dot (an absolute
// name) is the same host without it.
std::string_view withoutFinalDot(std::string_view host) {
    if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
    return host;
}

// The first error the certificate check met in the last handshake on this thread (X509_V_OK:
// none). A handshake runs on the thread that runs the transfer, within curl's, which says only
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

// Why the handshake of the last transfer on this thread was refused, for the error's message (and
// so for logs; what the user sees is the app's own message): the certificate names another host
// or address, comes from no authority trusted, is out of its dates, or else curl's words for what
// went wrong in the handshake.
std::string handshakeRefusal(const char* curlSays) {
    std::string why;
    switch (t_certificateError) {
        case X509_V_OK:
            why = "the handshake failed";
            if (curlSays && *curlSays) why += std::string(" (") + curlSays + ")";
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

// Has OpenSSL check in the handshake that the server's certificate names `host`: the name among
// its DNS names (each of them, and the name, written with a final dot or without), or for an
// address written out, that address among its addresses. The common name is never read, as
// browsers do: a certificate that names other hosts, or none, is not one for this host whatever
// its common name says. curl's own check of the name is left off, as it falls back on the common
// name; curl has OpenSSL check the chain and the dates against the authorities trusted. A
// handshake that fails the check ends with an error before anything is sent.
CURLcode checkServerInHandshake(CURL*, void* sslContext, void* hostAsked) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    const std::string& host = *static_cast<const std::string*>(hostAsked);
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
    if (!named) return CURLE_SSL_CERTPROBLEM;  // nothing to check the certificate against: no handshake
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, checkCertificate);
    return CURLE_OK;
}

// A header line as curl hands it over, the line's end left off.
std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

// A field's value as curl reads it where it acts on one (the Location it would follow): the
// blanks after the colon left off, the value ending at its first CR, or its LF, and the blanks
// before that left off too. Whatever a CR inside a line hides behind it is no field.
std::string fieldValue(std::string_view afterColon) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!afterColon.empty() && blank(afterColon.front())) afterColon.remove_prefix(1);
    std::size_t end = afterColon.find('\r');
    if (end == std::string_view::npos) end = afterColon.find('\n');
    afterColon = afterColon.substr(0, end);
    while (!afterColon.empty() && blank(afterColon.back())) afterColon.remove_suffix(1);
    return std::string(afterColon);
}

// One exchange with one address: what curl hands over as it reads the reply, and what is done
// with it.
struct Exchange {
    // What ended the transfer from within: the body kept in memory passed its limit, memory ran
    // out, or the body's receiver refused it or failed.
    enum class Broken { No, TooLarge, OutOfMemory, Receiver };

    const std::string* asked = nullptr;  // the escaped address the request was made for
    const HttpUrl* at = nullptr;
    TransportControl* control = nullptr;
    HttpBodySink* sink = nullptr;
    const std::function<void(std::uint64_t, std::uint64_t)>* progress = nullptr;
    CURL* easy = nullptr;
    Bytes* body = nullptr;
    std::size_t bodyLimit = kMaxReplyInMemory;
    // Whether the moment bytes last came or went is kept (a wait for data is counted).
    bool watchesActivity = false;

    // The fields of the reply's head being read, split as each line comes (lines without a
    // name left out); an interim reply's (1xx) give way to the next reply's.
    HttpHeaders fields;
    bool inHead = false;  // the next line curl hands over belongs to a head begun (not a status line)
    bool finalHead = false;  // the head of the reply that is not interim has ended
    long status = 0;
    // Whether the body being read is the answer (a redirect's is dropped), decided as its head
    // ends.
    bool bodyIsAnswer = true;
    bool sinkWants = false;
    Broken broken = Broken::No;
    bool received = false;  // anything of a reply arrived
    // When bytes last came or went (a wait for data is counted from here).
    SteadyClock::time_point lastActivity = SteadyClock::now();
    curl_off_t reported = 0;
    curl_off_t sentSoFar = 0;

    bool cancelled() const { return control && control->isCancelled(); }

    // The first Location's value, as curl takes the one it would follow: that of the first line
    // that begins with "Location:".
    std::optional<std::string> location() const {
        for (const auto& [name, value] : fields) {
            if (equalsIgnoreCase(name, "Location")) return value;
        }
        return std::nullopt;
    }
    // The head of a reply that is not interim has ended: its body is the answer, or a
    // redirect's.
    void headDone() {
        finalHead = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        bodyIsAnswer = !isRedirect(status) || redirectStep(*at, status, location()).kind == RedirectStep::Kind::Answer;
        if (!bodyIsAnswer || !sink || cancelled()) return;
        HttpResponse response;
        response.url = *asked;
        response.statusCode = static_cast<int>(status);
        response.headers = fields;
        sinkWants = sink->begin(response);
    }
    void touched() {
        if (watchesActivity) lastActivity = SteadyClock::now();
    }
    // Ends the transfer from within (the first reason stays), giving the body's memory back.
    void breakOff(Broken why) {
        if (broken == Broken::No) broken = why;
        if (body) Bytes().swap(*body);
    }

    // A line of a head, as curl read it (its line end included).
    std::size_t header(std::string_view line) {
        received = true;
        touched();
        if (finalHead) return line.size();  // a chunked body's trailer
        if (!inHead) {
            // A status line: a head begins, in place of an interim reply's.
            fields.clear();
            inHead = true;
            return line.size();
        }
        // curl ends a head at a line that begins with a CR or an LF, whatever follows.
        if (line.empty() || (line.front() != '\r' && line.front() != '\n')) {
            const std::string_view field = withoutLineEnd(line);
            const std::size_t colon = field.find(':');
            if (colon != std::string_view::npos && colon > 0)
                fields.emplace_back(std::string(field.substr(0, colon)), fieldValue(field.substr(colon + 1)));
            return line.size();
        }
        inHead = false;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 || status < 100) headDone();
        return line.size();
    }
    // The next bytes of a body, decoded.
    std::size_t take(const char* data, std::size_t size) {
        received = true;
        touched();
        // Bytes read after a cancel go nowhere: a download's file may already belong to another.
        if (cancelled()) return CURL_WRITEFUNC_ERROR;
        if (!finalHead) headDone();  // a head curl ended without a line of its own
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        if (!bodyIsAnswer) {
            // a redirect's body says nothing the request needs
        } else if (!sink) {
            if (size > bodyLimit - body->size()) {
                breakOff(Broken::TooLarge);
                return CURL_WRITEFUNC_ERROR;
            }
            body->insert(body->end(), bytes, bytes + size);
        } else if (sinkWants && !sink->write(bytes, size)) {
            broken = Broken::Receiver;
            return CURL_WRITEFUNC_ERROR;
        }
        return size;
    }
    // Bytes of the body received and of the request sent so far; non-zero breaks the transfer off.
    int counted(curl_off_t total, curl_off_t received, curl_off_t sent) {
        if (sent != sentSoFar) {
            sentSoFar = sent;
            touched();
        }
        if (received != reported) {
            reported = received;
            if (*progress) (*progress)(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total));
        }
        return cancelled() ? 1 : 0;
    }
};

// curl is C: nothing thrown may cross it. What the transport does with a reply (memory) or the
// caller's sink and progress block throw ends the transfer instead, with `failed` as curl's
// answer, and the request ends with an error that says why.
template <class Step, class Answer>
Answer guarded(Exchange& x, Step&& step, Answer failed) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        x.breakOff(Exchange::Broken::OutOfMemory);
    } catch (...) {
        x.breakOff(Exchange::Broken::Receiver);
    }
    return failed;
}

// Outside a transfer of ours (there is none) each of them ends what curl does.
std::size_t onHeader(char* data, std::size_t, std::size_t size, void* driver) {
    Exchange* x = static_cast<CurlDriver*>(driver)->current;
    if (!x) return 0;
    return guarded(*x, [&] { return x->header(std::string_view(data, size)); }, std::size_t{0});
}
std::size_t onBody(char* data, std::size_t, std::size_t size, void* driver) {
    Exchange* x = static_cast<CurlDriver*>(driver)->current;
    if (!x) return CURL_WRITEFUNC_ERROR;
    return guarded(*x, [&] { return x->take(data, size); }, std::size_t{CURL_WRITEFUNC_ERROR});
}
int onProgress(void* driver, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t sent) {
    Exchange* x = static_cast<CurlDriver*>(driver)->current;
    if (!x) return 1;
    return guarded(*x, [&] { return x->counted(total, received, sent); }, 1);
}

// The address as curl is given it: the host as written (an IPv6 address in brackets), the port
// always, the target as escaped.
std::string curlAddress(const HttpUrl& at) {
    const bool v6 = at.host.find(':') != std::string::npos;
    return at.scheme + "://" + (v6 ? "[" + at.host + "]" : at.host) + ":" + std::to_string(at.port) + at.target;
}

// The host as curl's table of names knows it: as the address writes it (a final dot included),
// with its port.
std::string hostAndPort(const HttpUrl& at) { return at.host + ":" + std::to_string(at.port); }

// A request on its way: what stays from one address to the next (its redirects), the deadline
// that covers them all, and the worker's curl it runs on.
struct Road {
    const HttpRequest& request;
    const std::string& escaped;
    const std::function<void(std::uint64_t, std::uint64_t)>& progress;
    TransportControl* control;
    ExchangeWatch& watch;
    CurlDriver& driver;
    SteadyClock::duration limit;
    SteadyClock::time_point deadline;
    // Reads may go over a connection kept from an earlier request; requests that change
    // something on the server (uploads included) always go on a fresh one of their own.
    bool reads;
    Outgoing outgoing;
    HttpUrl at;  // the address being asked: the request's own, then each redirect's
    Bytes body;
};

// What one exchange with one address came to; the last one's is the request's.
struct ExchangeEnd {
    bool replied = false;  // a whole reply came
    bool done = false;     // curl ended the transfer itself, with `code`
    CURLcode code = CURLE_OK;
    std::string curlSays;
    bool pastDeadline = false;
    bool hostUnknown = false;
    int socketError = 0;
    Exchange::Broken broken = Exchange::Broken::No;
    bool headEnded = false;
    // It went over a connection kept from an earlier request, which broke before anything of a
    // reply came: the server had closed it as the request went out.
    bool stale = false;
    bool tooManyRedirects = false;
    bool redirectRefused = false;
    long status = 0;
    std::optional<std::string> location;
    HttpHeaders headers;
};

// curl would resolve the host's name itself, in a lookup nothing can break off; it is handed the
// addresses resolved here instead (HostLookup), and still names the host to the server. Addresses
// curl holds from an earlier request still serve. False when none could be found in time.
bool handAddresses(Road& road, CurlList& toCurl, ExchangeEnd& end) {
    const HttpUrl& at = road.at;
    if (isNumericHost(at.host) || road.driver.addresses.holds(hostAndPort(at))) return true;
    const auto until = road.request.timeoutWithoutData ? SteadyClock::now() + road.limit : road.deadline;
    const auto found = road.watch.lookUp(at.host, at.port, until);
    if (!found) {
        end.pastDeadline = true;  // or cancelled, which the outcome tells first
        return false;
    }
    if (found->empty()) {
        end.hostUnknown = true;
        return false;
    }
    std::string addresses;
    for (const std::string& address : *found) {
        if (!addresses.empty()) addresses += ",";
        addresses += address.find(':') != std::string::npos ? "[" + address + "]" : address;
    }
    road.driver.addresses.hand(hostAndPort(at), addresses, toCurl);
    return true;
}

// The request's fields as curl sends them; given to the handle again only when they differ from
// the last request's.
void handFields(CurlDriver& driver, const Outgoing& outgoing, const HttpUrl& at) {
    SentFields& sent = driver.fields;
    std::string host = at.hostHeader();
    if (sent.made && sent.headers == outgoing.headers && sent.host == host) return;
    sent.list.clear();
    bool typed = false;
    for (const auto& [name, value] : outgoing.headers) {
        typed = typed || equalsIgnoreCase(name, "Content-Type");
        // "Name;" is curl's way of sending a field with an empty value ("Name:" would drop it).
        sent.list.add(value.empty() ? name + ";" : name + ": " + value);
    }
    // Named here rather than by curl, which would write an IPv6 address in a form of its own.
    sent.list.add("Host: " + host);
    // A body goes out at once, never after a wait for a "100 Continue" that few servers send.
    sent.list.add("Expect:");
    // A body's type is the caller's to say; curl would call any body a form.
    if (!typed) sent.list.add("Content-Type:");
    curl_easy_setopt(driver.easy(), CURLOPT_HTTPHEADER, sent.list.list);
    sent.headers = outgoing.headers;
    sent.host = std::move(host);
    sent.made = true;
}

// The method, and the body with its length.
void handMethod(CURL* easy, const Road& road) {
    static const char kNoBody[] = "";
    const Outgoing& outgoing = road.outgoing;
    const bool withBody = outgoing.body && !road.request.body.empty();
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    if (outgoing.method == "GET" && !withBody) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (outgoing.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // A body's length is always named, an empty one's too (a method that may carry one
        // without it makes some servers wait for it).
        const Bytes& body = road.request.body;
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(withBody ? body.size() : 0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, withBody ? static_cast<const void*>(body.data()) : kNoBody);
        if (outgoing.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, outgoing.method.c_str());
    }
}

// Sets the worker's easy handle up for the request at its address; `fresh`: on a new connection,
// whatever curl keeps.
void setUpHandle(Road& road, const CurlList& addresses, bool fresh) {
    CURL* easy = road.driver.easy();
    const HttpUrl& at = road.at;
    curl_easy_setopt(easy, CURLOPT_URL, curlAddress(at).c_str());
    if (addresses.list) curl_easy_setopt(easy, CURLOPT_RESOLVE, addresses.list);
    // A writing request's connection is made for it and closed after it: never one a server may
    // have closed meanwhile, so it is never sent twice.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, fresh || !road.reads ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, road.reads ? 0L : 1L);
    // Told of bytes as they come and go only where someone counts them: the caller, or a wait
    // for data that bytes sent end too.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, road.progress || road.request.timeoutWithoutData ? 0L : 1L);
    handMethod(easy, road);
    // Every encoding curl can decode is asked for, and the body is handed over decoded; but a
    // range is of the bytes as the server keeps them, which a compressed reply's range would
    // not decode to.
    const bool ranged = findHeader(road.outgoing.headers, "Range").has_value();
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ranged ? nullptr : "");
    handFields(road.driver, road.outgoing, at);
    if (at.scheme == "https") {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &at.host);
        // Authorities of one's own stand in place of the system's, not beside them.
        const CurlDefaults& defaults = curlDefaults();
        const std::string authorities = certificateAuthorities();
        curl_easy_setopt(easy, CURLOPT_CAINFO, authorities.empty() ? defaults.caInfo.c_str() : authorities.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH,
                         authorities.empty() && !defaults.caPath.empty() ? defaults.caPath.c_str() : nullptr);
    }
}

// Runs the transfer in the worker's multi handle until curl ends it, its time is up or a cancel
// comes: the worker waits in curl_multi_poll, woken by curl's sockets, its timers, the deadline or
// a cancel. Taken off the multi handle at the end, which closes a connection left half-read.
void runTransfer(Road& road, Exchange& x, ExchangeEnd& end) {
    CURLM* multi = road.driver.multi();
    road.driver.current = &x;
    if (curl_multi_add_handle(multi, road.driver.easy()) != CURLM_OK) {
        end.code = CURLE_FAILED_INIT;
        road.driver.current = nullptr;
        return;
    }
    road.watch.watch(multi);
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            end.code = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            end.code = message->data.result;
            end.done = true;
        }
        if (end.done || x.cancelled()) break;
        // With `timeoutWithoutData` the deadline moves on with every arrival of bytes.
        const auto now = SteadyClock::now();
        const auto until = road.request.timeoutWithoutData ? x.lastActivity + road.limit : road.deadline;
        if (now >= until) {
            end.pastDeadline = true;
            break;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long long>(wait, 1000)), nullptr);
    }
    road.watch.watch(nullptr);
    curl_multi_remove_handle(multi, road.driver.easy());
    road.driver.current = nullptr;
}

// What the transfer came to: the reply's status, fields and Location when it came whole, or what
// ended it. The handle lets go of what belonged to this exchange: what it points at from here on
// is the driver's.
void readOutcome(Road& road, Exchange& x, bool overKept, ExchangeEnd& end) {
    CURL* easy = road.driver.easy();
    curl_easy_setopt(easy, CURLOPT_RESOLVE, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, nullptr);
    end.curlSays = road.driver.errorBuffer;
    end.socketError = road.driver.socketError;
    end.broken = x.broken;
    end.headEnded = x.finalHead;
    long connected = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connected);
    end.stale = end.done && overKept && connected == 0 && !x.received &&
                (end.code == CURLE_SEND_ERROR || end.code == CURLE_RECV_ERROR || end.code == CURLE_GOT_NOTHING);
    if (!end.done || end.code != CURLE_OK || x.cancelled() || x.broken != Exchange::Broken::No) return;
    if (!x.finalHead) x.headDone();  // a reply without a body, whose head curl ended itself
    end.replied = true;
    end.status = x.status;
    end.location = isRedirect(x.status) ? x.location() : std::nullopt;
    end.headers = std::move(x.fields);
}

// One exchange with the address the request is at: its host's addresses handed to curl, the
// handle set up, the transfer run and what it came to read. `fresh`: on a new connection.
ExchangeEnd exchange(Road& road, bool fresh) {
    ExchangeEnd end;
    CurlDriver& driver = road.driver;
    CurlList addresses;
    if (!handAddresses(road, addresses, end)) return end;
    road.body.clear();
    Exchange x;
    x.asked = &road.escaped;
    x.at = &road.at;
    x.control = road.control;
    x.sink = road.request.bodySink.get();
    x.progress = &road.progress;
    x.easy = driver.easy();
    x.body = &road.body;
    x.bodyLimit = g_replyLimit.load();
    x.watchesActivity = road.request.timeoutWithoutData;
    driver.errorBuffer[0] = '\0';
    driver.socketError = 0;
    t_certificateError = X509_V_OK;

    setUpHandle(road, addresses, fresh);
    runTransfer(road, x, end);
    readOutcome(road, x, road.reads && !fresh, end);
    driver.lastUsed = SteadyClock::now();
    if (!end.replied) driver.addresses.doubt(hostAndPort(road.at));
    return end;
}

// Sends the request to its address and on along the redirects it meets; the last exchange's end.
ExchangeEnd travel(Road& road) {
    for (int hops = 0;; ++hops) {
        ExchangeEnd end = exchange(road, false);
        // A server may close a kept connection as the request goes out on it. curl sends it once
        // more itself where it sees that before sending; where the server's reset comes after,
        // a read is sent once more here, on a fresh connection, decided against a cancel as the
        // first send was.
        if (end.stale && SteadyClock::now() < road.deadline && (!road.control || road.control->resend()))
            end = exchange(road, true);
        if (!end.replied) return end;
        // Decided from the reply itself, whatever the method (a HEAD's, a 204's, bodies or not).
        RedirectStep step = redirectStep(road.at, end.status, end.location);
        if (step.kind == RedirectStep::Kind::Answer) return end;
        if (step.kind == RedirectStep::Kind::Refuse) {
            end.redirectRefused = true;
            return end;
        }
        if (hops == kMaxRedirects || (road.control && !road.control->resend())) {
            end.tooManyRedirects = hops == kMaxRedirects;
            return end;
        }
        redirectRequest(road.outgoing, end.status, road.at, step.to);
        road.at = std::move(step.to);
    }
}

bool fullDescriptorTable(int error) { return error == EMFILE || error == ENFILE; }

const char* const kNoDescriptor = "too many open files: no descriptor is left for a connection";

// "64 MB", or "100 bytes".
std::string inUnits(std::size_t bytes) {
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    return bytes % kMegabyte == 0 ? std::to_string(bytes / kMegabyte) + " MB" : std::to_string(bytes) + " bytes";
}

// How curl's result reads to the caller, for a request that was not answered.
HttpError curlError(const ExchangeEnd& end) {
    const std::string said = !end.curlSays.empty() ? end.curlSays : curl_easy_strerror(end.code);
    switch (end.code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return makeError(HttpError::Code::CannotConnect, "TLS refused: " + handshakeRefusal(end.curlSays.c_str()));
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
            return makeError(HttpError::Code::CannotConnect, said);
        // curl keeps a head's line, and the whole head, within limits of its own; past them it
        // says it ran out of memory.
        case CURLE_OUT_OF_MEMORY:
            if (end.headEnded) return makeError(HttpError::Code::Unknown, said);
            return makeError(HttpError::Code::ConnectionLost, "the reply's head is longer than curl reads");
        // A reply broken off, or one that is no HTTP reply curl can read.
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WRITE_ERROR:
        case CURLE_BAD_CONTENT_ENCODING:
            return makeError(HttpError::Code::ConnectionLost, said);
        default:
            return makeError(HttpError::Code::Unknown, said);
    }
}

// The error a request that was not answered ends with: what stopped it first, else curl's word.
HttpError errorFor(const ExchangeEnd& end, bool cancelled) {
    using Code = HttpError::Code;
    if (cancelled) return makeError(Code::Cancelled, "cancelled");
    switch (end.broken) {
        case Exchange::Broken::TooLarge:
            return makeError(Code::Unknown, "the reply is too large: above the " + inUnits(g_replyLimit.load()) +
                                                " kept in memory");
        case Exchange::Broken::OutOfMemory:
            return makeError(Code::Unknown, "the reply is too large for the memory left");
        case Exchange::Broken::Receiver:
            return makeError(Code::ConnectionLost, "the body could not be kept");
        case Exchange::Broken::No:
            break;
    }
    if (end.pastDeadline || end.code == CURLE_OPERATION_TIMEDOUT) return makeError(Code::TimedOut, "the request timed out");
    if (end.hostUnknown) return makeError(Code::CannotConnect, "the host name was not found");
    if (fullDescriptorTable(end.socketError)) return makeError(Code::CannotConnect, kNoDescriptor);
    if (end.tooManyRedirects) return makeError(Code::Unknown, "too many redirects");
    if (end.redirectRefused) return makeError(Code::Unknown, "a redirect from https to http is not followed");
    return curlError(end);
}

HttpResult failed(HttpResult result, HttpError::Code code, std::string message) {
    result.error = makeError(code, std::move(message));
    return result;
}

}  // namespace

void setCertificateAuthorities(std::string pemFile) {
    std::lock_guard lock(g_authoritiesMutex);
    g_authorities = std::move(pemFile);
}

void closeIdleConnections(double seconds) {
    std::unique_ptr<CurlDriver>& driver = threadDriverSlot();
    if (driver && SteadyClock::now() - driver->lastUsed >= std::chrono::duration<double>(seconds)) driver.reset();
}

std::size_t keptConnectionCount() { return g_openSockets.load(); }

void setReplyLimitForTests(std::size_t bytes) { g_replyLimit = bytes > 0 ? bytes : kMaxReplyInMemory; }

HttpResult performHttp(const HttpRequest& request, const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                       TransportControl* control) {
    return performHttp(request, Url::escapeAddress(request.url), progress, control);
}

HttpResult performHttp(const HttpRequest& request, const std::string& escaped,
                       const std::function<void(std::uint64_t, std::uint64_t)>& progress, TransportControl* control) {
    using Code = HttpError::Code;
    HttpResult result;
    result.response.url = escaped;
    auto url = parseHttpUrl(escaped);
    if (!url) return failed(std::move(result), Code::BadAddress, "not an http or https address");
    if (control && control->isCancelled()) return failed(std::move(result), Code::Cancelled, "cancelled");
    int driverFailure = 0;
    CurlDriver* driver = threadDriver(driverFailure);
    if (!driver) {
        return fullDescriptorTable(driverFailure) ? failed(std::move(result), Code::CannotConnect, kNoDescriptor)
                                                  : failed(std::move(result), Code::Unknown, "curl could not be set up");
    }

    const auto limit = std::chrono::duration_cast<SteadyClock::duration>(toMicros(request.timeout));
    const bool reads = (request.method == "GET" || request.method == "HEAD") && request.idempotent;
    Outgoing outgoing{request.method, {}, true};
    for (const auto& [name, value] : request.headers) {
        // The length is always the body's own, and the host the address's (each redirect's
        // included); a caller's figure could only disagree with them.
        if (equalsIgnoreCase(name, "Content-Length") || equalsIgnoreCase(name, "Host")) continue;
        outgoing.headers.emplace_back(name, value);
    }
    ExchangeWatch watch;
    Road road{request, escaped, progress, control, watch, *driver, limit, SteadyClock::now() + limit,
              reads, std::move(outgoing), std::move(*url), {}};

    // The last moment a cancel keeps the request from the server; from here it breaks it off,
    // the host-name lookups included.
    if (control && !control->attach([&watch] { watch.shutDown(); }))
        return failed(std::move(result), Code::Cancelled, "cancelled");
    ExchangeEnd end = travel(road);
    if (control) control->detach();

    const bool cancelled = control && control->isCancelled();
    if (end.replied) result.response.statusCode = static_cast<int>(end.status);
    if (end.replied && !cancelled && !end.tooManyRedirects && !end.redirectRefused) {
        result.response.headers = std::move(end.headers);
        result.body = std::move(road.body);
        return result;
    }
    result.error = errorFor(end, cancelled);
    return result;
}

}  // namespace pf::detail
