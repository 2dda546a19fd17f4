// The transport against real loopback servers, each its own origin (another port is another
// origin): where redirects lead and what they carry there, https, and hosts written as IPv6
// addresses. What a request brought is checked on the server that received it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HostLookup.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/HttpTransport.h"
#include "tests/platform/net/NetFixture.h"

namespace {

constexpr const char* kLoopbackNames = "IP:127.0.0.1,IP:::1,DNS:localhost";
constexpr long kDay = 24 * 3600;

// A throw-away certificate, with its key, written as PEM files named after `name` into `folder`:
// by default for the loopback addresses and "localhost" (no alternative names at all for an empty
// list), valid from a minute ago for a day (seconds from now), and self-signed unless `issuer`
// signs it.
class LoopbackCertificate {
public:
    explicit LoopbackCertificate(const std::string& folder, const std::string& name = "loopback",
                                 const char* subjectAltNames = kLoopbackNames, const char* commonName = "127.0.0.1",
                                 long validFrom = -60, long validUntil = kDay,
                                 const LoopbackCertificate* issuer = nullptr)
        : m_certificateFile(folder + "/" + name + "-certificate.pem"), m_keyFile(folder + "/" + name + "-key.pem") {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        X509* issuerCertificate = issuer ? read(issuer->m_certificateFile, PEM_read_X509) : nullptr;
        EVP_PKEY* issuerKey = issuer ? read(issuer->m_keyFile, PEM_read_PrivateKey) : nullptr;
        if (key && certificate && (!issuer || (issuerCertificate && issuerKey))) {
            X509_set_version(certificate, 2);
            ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
            X509_gmtime_adj(X509_getm_notBefore(certificate), validFrom);
            X509_gmtime_adj(X509_getm_notAfter(certificate), validUntil);
            X509_set_pubkey(certificate, key);
            X509_NAME* subject = X509_get_subject_name(certificate);
            X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                                       -1, -1, 0);
            X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuerCertificate) : subject);
            X509V3_CTX context;
            X509V3_set_ctx_nodb(&context);
            X509V3_set_ctx(&context, issuer ? issuerCertificate : certificate, certificate, nullptr, nullptr, 0);
            if (X509_EXTENSION* names = *subjectAltNames
                                            ? X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, subjectAltNames)
                                            : nullptr) {
                X509_add_ext(certificate, names, -1);
                X509_EXTENSION_free(names);
            }
            m_made = X509_sign(certificate, issuer ? issuerKey : key, EVP_sha256()) > 0 &&
                     write(m_certificateFile, [&](FILE* file) { return PEM_write_X509(file, certificate) == 1; }) &&
                     write(m_keyFile, [&](FILE* file) {
                         return PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
                     });
        }
        EVP_PKEY_free(issuerKey);
        X509_free(issuerCertificate);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    bool made() const { return m_made; }
    const std::string& certificateFile() const { return m_certificateFile; }
    const std::string& keyFile() const { return m_keyFile; }

private:
    template <class Made>
    static Made* read(const std::string& path, Made* (*readFrom)(FILE*, Made**, pem_password_cb*, void*)) {
        FILE* file = std::fopen(path.c_str(), "r");
        if (!file) return nullptr;
        Made* made = readFrom(file, nullptr, nullptr, nullptr);
        std::fclose(file);
        return made;
    }
    template <class Write>
    static bool write(const std::string& path, Write&& writeTo) {
        FILE* file = std::fopen(path.c_str(), "w");
        if (!file) return false;
        const bool written = writeTo(file);
        return std::fclose(file) == 0 && written;
    }

    std::string m_certificateFile;
    std::string m_keyFile;
    bool m_made = false;
};

// A loopback server that records every request it receives. A path given a redirect answers it
// once; everything else answers 200 with "here".
class OriginServer {
public:
    struct Seen {
        std::string method;
        std::string target;
        std::string body;
        httplib::Headers headers;
        int remotePort = 0;
        std::string serverName;  // the name asked for in the TLS handshake (none: empty)
        std::optional<std::string> header(const std::string& name) const {
            auto found = headers.find(name);
            if (found == headers.end()) return std::nullopt;
            return found->second;
        }
    };

    // Plain http on `host` ("127.0.0.1" or "::1"), or https with `certificate`.
    explicit OriginServer(const std::string& host, const LoopbackCertificate* certificate = nullptr)
        : m_secure(certificate != nullptr), m_host(host) {
        if (certificate) {
            m_server = std::make_unique<httplib::SSLServer>(certificate->certificateFile().c_str(),
                                                            certificate->keyFile().c_str());
        } else {
            m_server = std::make_unique<httplib::Server>();
        }
        auto record = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            const char* serverName = request.ssl ? SSL_get_servername(request.ssl, TLSEXT_NAMETYPE_host_name) : nullptr;
            m_seen.push_back({request.method, request.target, request.body, request.headers, request.remote_port,
                              serverName ? serverName : ""});
            if (auto rule = m_redirects.extract(request.path)) {
                response.set_redirect(rule.mapped().second, rule.mapped().first);
                return;
            }
            response.set_content("here", "text/plain");
        };
        m_server->Get(".*", record);
        m_server->Post(".*", record);
        m_server->Put(".*", record);
        m_server->Patch(".*", record);
        m_server->Delete(".*", record);
        m_server->set_keep_alive_timeout(1);
        m_server->set_keep_alive_max_count(1000);  // a connection is kept as long as a test runs
        m_port = m_server->bind_to_any_port(host);
        if (m_port > 0) m_thread = std::thread([this] { m_server->listen_after_bind(); });
    }
    ~OriginServer() {
        m_server->stop();
        if (m_thread.joinable()) m_thread.join();
    }
    OriginServer(const OriginServer&) = delete;
    OriginServer& operator=(const OriginServer&) = delete;

    bool listening() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>", "https://[::1]:<port>"...
    std::string base() const {
        const std::string host = m_host.find(':') != std::string::npos ? "[" + m_host + "]" : m_host;
        return (m_secure ? "https://" : "http://") + host + ":" + std::to_string(m_port);
    }
    // The next request for `path` is answered with `status` and this Location.
    void redirect(const std::string& path, int status, const std::string& location) {
        std::lock_guard lock(m_mutex);
        m_redirects[path] = {status, location};
    }
    std::vector<Seen> seen() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    void forget() {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
        m_redirects.clear();
    }

private:
    const bool m_secure;
    const std::string m_host;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::map<std::string, std::pair<int, std::string>> m_redirects;
};

// A listening socket on a loopback port whose clients `answer` takes, one at a time, on a thread of
// its own; each client is closed once answered.
class LoopbackListener {
public:
    explicit LoopbackListener(std::function<void(int client)> answer) : m_answer(std::move(answer)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        auto* where = reinterpret_cast<sockaddr*>(&address);
        if (m_listener >= 0 && ::bind(m_listener, where, length) == 0 && ::listen(m_listener, 8) == 0 &&
            ::getsockname(m_listener, where, &length) == 0) {
            m_port = ntohs(address.sin_port);
            m_thread = std::thread([this] {
                for (int client; (client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                    m_answer(client);
                    ::close(client);
                }
            });
        }
    }
    ~LoopbackListener() {
        ::shutdown(m_listener, SHUT_RDWR);  // ends the accept
        if (m_thread.joinable()) m_thread.join();
        if (m_listener >= 0) ::close(m_listener);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool listening() const { return m_port > 0; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    const std::function<void(int)> m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// What a client sent up to the end of its request's head (`wholeHead`), or its first bytes.
std::string readRequest(int client, bool wholeHead) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(client, buffer, sizeof(buffer));
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
        if (!wholeHead) break;
    }
    return request;
}

// A loopback server that answers every request with the same bytes, written as they stand (a
// head no HTTP library would write), then closes the connection; it keeps each request's line.
// A target listed in `byTarget` is answered with its own bytes instead. One that does not wait
// for a request's head answers the first bytes that arrive (a TLS handshake's first message),
// then reads until the client closes, so nothing it was sent is left unread and the client reads
// its answer whole.
class RawReplyServer {
public:
    explicit RawReplyServer(std::string reply, bool waitsForHead = true,
                            std::map<std::string, std::string> byTarget = {})
        : m_reply(std::move(reply)), m_waitsForHead(waitsForHead), m_byTarget(std::move(byTarget)) {}

    bool listening() const { return m_listener.listening(); }
    std::string base() const { return m_listener.base(); }
    std::vector<std::string> requestLines() const {
        std::lock_guard lock(m_mutex);
        return m_requestLines;
    }

private:
    void answer(int client) {
        const std::string request = readRequest(client, m_waitsForHead);
        const std::string line = request.substr(0, request.find("\r\n"));
        {
            std::lock_guard lock(m_mutex);
            m_requestLines.push_back(line);
        }
        const std::size_t from = line.find(' ') + 1;
        const auto listed = m_byTarget.find(line.substr(from, line.find(' ', from) - from));
        const std::string& reply = listed != m_byTarget.end() ? listed->second : m_reply;
        for (std::size_t sent = 0; sent < reply.size();) {
            const ssize_t put = ::write(client, reply.data() + sent, reply.size() - sent);
            if (put <= 0) break;
            sent += static_cast<std::size_t>(put);
        }
        if (!m_waitsForHead) {
            ::shutdown(client, SHUT_WR);
            // A client that never closes holds the server (and the test's end) 10 s at most.
            const timeval bound{10, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
            char buffer[4096];
            while (::read(client, buffer, sizeof(buffer)) > 0) {
            }
        }
    }

    const std::string m_reply;
    const bool m_waitsForHead;
    const std::map<std::string, std::string> m_byTarget;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requestLines;
    LoopbackListener m_listener{[this](int client) { answer(client); }};  // last: first to go
};

// A loopback server that answers each request with `start`, then with bytes without end until the
// client goes: an endless body, or an endless head.
class EndlessReplyServer {
public:
    explicit EndlessReplyServer(std::string start) : m_start(std::move(start)) {}

    bool listening() const { return m_listener.listening(); }
    std::string base() const { return m_listener.base(); }

private:
    void answer(int client) {
        readRequest(client, true);
        // Until the client has gone (no signal for writing to it then).
        bool open = ::send(client, m_start.data(), m_start.size(), MSG_NOSIGNAL) >= 0;
        while (open) open = ::send(client, m_filler.data(), m_filler.size(), MSG_NOSIGNAL) > 0;
    }

    const std::string m_start;
    const std::string m_filler = std::string(64 * 1024, 'x');
    LoopbackListener m_listener{[this](int client) { answer(client); }};  // last: first to go
};

// Leaves no descriptor free while it lives: the process's limit lowered to just above the highest
// descriptor open, every one below it taken. Both are given back as it ends.
class FullDescriptorTable {
public:
    FullDescriptorTable() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        const rlimit lowered{static_cast<rlim_t>(highest) + 1, m_saved.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int taken; (taken = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) m_taken.push_back(taken);
    }
    ~FullDescriptorTable() {
        for (const int taken : m_taken) ::close(taken);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    FullDescriptorTable(const FullDescriptorTable&) = delete;
    FullDescriptorTable& operator=(const FullDescriptorTable&) = delete;

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

// The bound of a reply kept in memory, lowered for as long as it lives.
class LoweredReplyLimit {
public:
    explicit LoweredReplyLimit(std::size_t bytes) { pf::detail::setReplyLimitForTests(bytes); }
    ~LoweredReplyLimit() { pf::detail::setReplyLimitForTests(0); }
    LoweredReplyLimit(const LoweredReplyLimit&) = delete;
    LoweredReplyLimit& operator=(const LoweredReplyLimit&) = delete;
};

bool says(const std::optional<pf::HttpError>& error, const std::string& words) {
    return error && error->message.find(words) != std::string::npos;
}

struct Outcome {
    bool done = false;
    std::optional<pf::HttpResponse> response;
    std::string body;
    std::optional<pf::HttpError> error;
};

class HttpTransportTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        certificate.emplace(root);
        ASSERT_TRUE(certificate->made());
        pf::detail::setCertificateAuthorities(certificate->certificateFile());
        pf::HttpRequestCentre::Config config;
        config.storeFolder = root + "/store";
        config.workers = 1;  // one worker: one pool of kept connections
        centre = std::make_unique<pf::HttpRequestCentre>(config);
    }
    void TearDown() override {
        centre.reset();
        servers.clear();
        pf::detail::setCertificateAuthorities("");
        pf::detail::setHostResolver(nullptr);
        NetTest::TearDown();
    }

    // Plain http, or https with `certificate` (`&*certificate`, the loopback one, or another).
    OriginServer& serve(const std::string& host, const LoopbackCertificate* certificate = nullptr) {
        servers.push_back(std::make_unique<OriginServer>(host, certificate));
        EXPECT_TRUE(servers.back()->listening()) << host;
        return *servers.back();
    }

    Outcome send(pf::HttpRequest request) {
        Outcome out;
        request.storeReply = false;
        centre->send(
            std::move(request),
            [&out](const pf::HttpResponse& r, const pf::Bytes& b) {
                out.done = true;
                out.response = r;
                out.body.assign(b.begin(), b.end());
            },
            [&out](const pf::HttpResponse& r, const pf::HttpError& e) {
                out.done = true;
                out.response = r;
                out.error = e;
            });
        EXPECT_TRUE(waitUntil([&] { return out.done; }));
        return out;
    }

    std::optional<LoopbackCertificate> certificate;
    std::unique_ptr<pf::HttpRequestCentre> centre;
    std::vector<std::unique_ptr<OriginServer>> servers;
};

const pf::HttpHeaders kCredentials = {
    {"Authorization", "Bearer secret-token"},
    {"Cookie", "session=secret-cookie"},
    {"Proxy-Authorization", "Basic c2VjcmV0"},
};

}  // namespace

// Each row sends a request with credentials to "/a/b/start?x=1" on the first origin, which
// redirects once with the row's status and Location; or, for a row with header lines of its own,
// on a server that writes them as they stand. The row says where the request ends, and with which
// method, body and credentials it arrives there.
TEST_F(HttpTransportTest, RedirectsLeadWhereTheLocationSaysAndCarryOnlyWhatMayGoThere) {
    OriginServer& first = serve("127.0.0.1");
    OriginServer& other = serve("127.0.0.1");
    OriginServer& secure = serve("127.0.0.1", &*certificate);
    // Another name for the first server's host: same scheme and port, another host.
    pf::detail::setHostResolver([](const std::string&, int) { return std::vector<std::string>{"127.0.0.1"}; });
    const std::string firstPort = std::to_string(first.port());

    enum class Ends { First, Other, Secure, NotFollowed };
    struct Case {
        const char* name;
        const char* method;
        int status;
        std::string location;
        Ends ends;
        std::string target;  // the target the request ends with
        const char* endMethod;
        bool body;         // the body (and its type) arrived
        bool credentials;  // Authorization, Cookie and Proxy-Authorization arrived
        std::string rawLines = {};  // the redirect's header lines as another server writes them
    };
    const std::vector<Case> cases = {
        {"GET 302 to another origin", "GET", 302, other.base() + "/landing?y=2", Ends::Other, "/landing?y=2", "GET", false, false},
        {"GET 302 on the same origin", "GET", 302, "/landing", Ends::First, "/landing", "GET", false, true},
        {"GET 302 to another host", "GET", 302, "http://first.example.test:" + firstPort + "/landing", Ends::First, "/landing", "GET", false, false},
        {"GET 302 to https", "GET", 302, secure.base() + "/landing", Ends::Secure, "/landing", "GET", false, false},
        {"GET 302 without a scheme", "GET", 302, "//127.0.0.1:" + std::to_string(other.port()) + "/landing", Ends::Other, "/landing", "GET", false, false},
        {"POST 301 to another origin", "POST", 301, other.base() + "/landing", Ends::Other, "/landing", "GET", false, false},
        {"POST 302 on the same origin", "POST", 302, "/landing", Ends::First, "/landing", "GET", false, true},
        {"POST 303 to another origin", "POST", 303, other.base() + "/landing", Ends::Other, "/landing", "GET", false, false},
        {"POST 307 to another origin", "POST", 307, other.base() + "/landing", Ends::Other, "/landing", "POST", true, false},
        {"POST 308 to another origin", "POST", 308, other.base() + "/landing", Ends::Other, "/landing", "POST", true, false},
        {"POST 307 on the same origin", "POST", 307, "/landing", Ends::First, "/landing", "POST", true, true},
        {"HEAD 302 on the same origin", "HEAD", 302, "/landing?y=%26", Ends::First, "/landing?y=%26", "HEAD", false, true},
        {"HEAD 301 to another origin", "HEAD", 301, other.base() + "/landing", Ends::Other, "/landing", "HEAD", false, false},
        {"an address in the query", "GET", 302, "/login?next=" + other.base() + "/x", Ends::First, "/login?next=" + other.base() + "/x", "GET", false, true},
        {"a fragment alone", "GET", 302, "#frag", Ends::First, "/a/b/start?x=1", "GET", false, true},
        {"a fragment after a path", "GET", 302, "/landing#frag", Ends::First, "/landing", "GET", false, true},
        {"a parent folder", "GET", 302, "../up", Ends::First, "/a/up", "GET", false, true},
        {"a name in the same folder", "GET", 302, "next?z=3", Ends::First, "/a/b/next?z=3", "GET", false, true},
        {"a query alone", "GET", 302, "?y=2", Ends::First, "/a/b/start?y=2", "GET", false, true},
        // A Location's path and query arrive as written, escapes and all; only what may not stand
        // in a request line is escaped, each byte as itself.
        {"escapes in a query", "GET", 302, "/x?q=a%26b%3Dc%2Bd%23e&r=1&p=%2Fd%20e%25f%28g%29", Ends::First, "/x?q=a%26b%3Dc%2Bd%23e&r=1&p=%2Fd%20e%25f%28g%29", "GET", false, true},
        {"escapes through a 307", "POST", 307, "/profile?nickname=x%26y%3Dz%23w%2Bv%25", Ends::First, "/profile?nickname=x%26y%3Dz%23w%2Bv%25", "POST", true, true},
        {"escapes in a path to another origin", "GET", 302, other.base() + "/a%2Fb/%41%7e?next=%2Fhome%3Fx%3D1", Ends::Other, "/a%2Fb/%41%7e?next=%2Fhome%3Fx%3D1", "GET", false, false},
        {"escapes among dot segments", "GET", 302, "./d/../%2E%2E/e%2F..?f=%2E", Ends::First, "/a/b/%2E%2E/e%2F..?f=%2E", "GET", false, true},
        {"a byte that is not UTF-8", "GET", 302, "/caf\xE9?q=\xE9", Ends::First, "/caf%E9?q=%E9", "GET", false, true},
        {"spaces and UTF-8", "GET", 302, "/a b/caf\xC3\xA9?q=x y", Ends::First, "/a%20b/caf%C3%A9?q=x%20y", "GET", false, true},
        {"a lone percent", "GET", 302, "/50%?off=10%&x=%zz", Ends::First, "/50%?off=10%&x=%zz", "GET", false, true},
        {"a script", "GET", 302, "javascript:alert(1)", Ends::NotFollowed, "", "", false, false},
        {"another scheme", "GET", 302, "ftp://127.0.0.1:" + std::to_string(other.port()) + "/x", Ends::NotFollowed, "", "", false, false},
        // A header line may end in a line feed alone: it is one line, the next begins after it.
        {"a line before the Location ending in LF alone", "GET", 302, "", Ends::First, "/landing?q=%26", "GET", false, false,
         "Server: x\nLocation: " + first.base() + "/landing?q=%26\r\n"},
        {"the Location's line ending in LF alone", "GET", 302, "", Ends::First, "/a", "GET", false, false,
         "Location: " + first.base() + "/a\nX-Other: 1\r\n"},
        // A CR alone ends the value it stands in, and what follows it on its line is no field.
        {"a Location behind a CR in another field", "GET", 302, "", Ends::First, "/good", "GET", false, false,
         "X-Echo: a\rLocation: " + first.base() + "/evil\r\nLocation: " + first.base() + "/good\r\n"},
        {"a CR ending the Location's value", "GET", 302, "", Ends::First, "/b", "GET", false, false,
         "Location: " + first.base() + "/b\rX-Other: 1\r\n"},
        {"a Location behind a CR, after a CR before a line's end", "GET", 302, "", Ends::NotFollowed, "", "", false, false,
         "X-Other: 1\r\r\nX-More: 2\rLocation: " + first.base() + "/c?q=%26\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (OriginServer* server : {&first, &other, &secure}) server->forget();
        std::optional<RawReplyServer> raw;
        pf::HttpRequest request;
        if (c.rawLines.empty()) {
            first.redirect("/a/b/start", c.status, c.location);
            request.url = first.base() + "/a/b/start?x=1";
        } else {
            raw.emplace("HTTP/1.1 " + std::to_string(c.status) + " Moved\r\n" + c.rawLines +
                        "Content-Length: 0\r\nConnection: close\r\n\r\n");
            ASSERT_TRUE(raw->listening());
            request.url = raw->base() + "/a/b/start?x=1";
        }
        request.method = c.method;
        request.headers = kCredentials;
        request.headers.emplace_back("X-Client", "app");
        if (std::string(c.method) == "POST") {
            request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
            request.body = pf::Bytes{'a', '=', '1'};
        }
        Outcome out = send(request);
        ASSERT_TRUE(out.done);
        ASSERT_FALSE(out.error) << out.error->message;

        if (c.ends == Ends::NotFollowed) {
            // The redirect itself is the answer, and nothing else was asked anywhere.
            EXPECT_EQ(out.response->statusCode, c.status);
            EXPECT_EQ(out.response->header("Location"), raw ? std::nullopt : std::optional(c.location));
            EXPECT_EQ(raw ? raw->requestLines().size() : first.seen().size(), 1u);
            EXPECT_EQ(first.seen().size() + other.seen().size() + secure.seen().size() + (raw ? raw->requestLines().size() : 0),
                      1u);
            continue;
        }
        EXPECT_EQ(out.response->statusCode, 200);
        EXPECT_EQ(out.body, std::string(c.method) == "HEAD" ? "" : "here");
        OriginServer& end = c.ends == Ends::First ? first : c.ends == Ends::Other ? other : secure;
        const std::vector<OriginServer::Seen> seen = end.seen();
        if (seen.empty()) {
            ADD_FAILURE() << "nothing arrived";  // the other rows still run
            continue;
        }
        const OriginServer::Seen& last = seen.back();
        EXPECT_EQ(last.target, c.target);
        EXPECT_EQ(last.method, c.endMethod);
        EXPECT_EQ(last.body, c.body ? "a=1" : "");
        EXPECT_EQ(last.header("Content-Type").has_value(), c.body);
        for (const auto& [name, value] : kCredentials) {
            EXPECT_EQ(last.header(name), c.credentials ? std::optional(value) : std::nullopt) << name;
        }
        EXPECT_EQ(last.header("X-Client"), "app");
        EXPECT_EQ(first.seen().size() + other.seen().size() + secure.seen().size() + (raw ? raw->requestLines().size() : 0),
                  2u);
    }
}

// Replies with odd line ends in every place (the status line, field lines, the end of the head, a
// field's value), interim replies, a body framed twice, NULs and bodies read to the close, each
// read as curl 7.88 reads it (`curl -L` against the same bytes): the status and body of the reply
// it ends with, or its refusal. A Location is taken only from a head as curl ends it, and a
// redirect leads to "/good" or "/evil" on the same server, which answer with their names.
TEST_F(HttpTransportTest, OddRepliesAreReadAsCurlReadsThem) {
    using namespace std::string_literals;
    const std::map<std::string, std::string> hops = {
        {"/good", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngood"},
        {"/evil", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nevil"},
    };
    struct Case {
        const char* name;
        std::string reply;
        const char* outcome;  // "<status> <body>", or "error <code>"
    };
    const std::vector<Case> cases = {
        {"a LF before the blank line ending the head", "HTTP/1.1 200 OK\r\nContent-Length: 5\n\r\nhelloWORLD"s, "200 hello"},
        {"a head ended by a bare LF line", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\nhelloWORLD"s, "200 hello"},
        {"a 302 whose head a bare LF line ends, a Location after it", "HTTP/1.1 302 Found\r\nConnection: close\r\n\nLocation: /evil\r\n\r\n"s, "302 Location: /evil\\r\\n\\r\\n"},
        {"a head in bare LF throughout", "HTTP/1.1 302 Found\nLocation: /good\nContent-Length: 0\n\n"s, "200 good"},
        {"Transfer-Encoding: chunked ending in CR CR LF", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\r\n\r\n5\r\nhello\r\n0\r\n\r\n"s, "200 hello"},
        {"a 100 carrying a Location, then a 302", "HTTP/1.1 100 Continue\r\nLocation: /evil\r\n\r\nHTTP/1.1 302 Found\r\nLocation: /good\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"a 103, then a 302", "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\nHTTP/1.1 302 Found\r\nLocation: /good\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"a head line that is a lone CR, then two Locations", "HTTP/1.1 302 Found\r\nConnection: close\r\n\rLocation: /evil\r\nLocation: /good\r\n\r\n"s, "302 Location: /good\\r\\n\\r\\n"},
        {"a NUL in the Location", "HTTP/1.1 302 Found\r\nLocation: /good\0/evil\r\nContent-Length: 0\r\n\r\n"s, "error ConnectionLost"},
        {"a status line ending in a bare LF", "HTTP/1.1 200 OK\nContent-Length: 5\r\n\r\nhelloWORLD"s, "200 hello"},
        {"a status line ending in CR CR LF", "HTTP/1.1 200 OK\r\r\nContent-Length: 5\r\n\r\nhelloWORLD"s, "200 hello"},
        {"a CR inside the status line", "HTTP/1.1 302 Fo\rund\r\nLocation: /good\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"a bare LF ending the line before the Location", "HTTP/1.1 302 Found\r\nServer: x\nLocation: /good\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"a bare LF ending the Location's line", "HTTP/1.1 302 Found\r\nLocation: /good\nX-Other: 1\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"a CR inside another field, a Location behind it", "HTTP/1.1 302 Found\r\nX-Echo: a\rLocation: /evil\r\nLocation: /good\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"a CR ending the Location's value", "HTTP/1.1 302 Found\r\nLocation: /good\rX-Other: 1\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"the Location's line ending in CR CR LF", "HTTP/1.1 302 Found\r\nLocation: /good\r\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"a CR CR LF line, then a Location behind a CR", "HTTP/1.1 302 Found\r\nX-Other: 1\r\r\nX-More: 2\rLocation: /evil\r\nContent-Length: 0\r\n\r\n"s, "302 "},
        {"Content-Length ending in CR CR LF", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\r\n\r\nhelloWORLD"s, "200 hello"},
        {"a blank line of a lone CR, then the body", "HTTP/1.1 200 OK\r\nConnection: close\r\n\rhello"s, "200 "},
        {"a space before a Location's colon", "HTTP/1.1 302 Found\r\nLocation : /evil\r\nContent-Length: 0\r\n\r\n"s, "302 "},
        {"a Location in lower case", "HTTP/1.1 302 Found\r\nlocation: /good\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"two Locations", "HTTP/1.1 302 Found\r\nLocation: /good\r\nLocation: /evil\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
        {"a Location folded onto a second line", "HTTP/1.1 302 Found\r\nLocation: /go\r\n od\r\nContent-Length: 0\r\n\r\n"s, "error Unknown"},
        {"Content-Length, then chunked", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"s, "200 hello"},
        {"chunked, then Content-Length", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n5\r\nhello\r\n0\r\n\r\n"s, "200 hello"},
        {"two Content-Lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 3\r\n\r\nhelloWORLD"s, "200 hel"},
        {"two Content-Lengths alike", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhelloWORLD"s, "200 hello"},
        {"a Content-Length listing two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\nhelloWORLD"s, "200 hello"},
        {"chunked twice", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"s, "200 hello"},
        {"chunks with an extension and a trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n0\r\nX-Trailer: 1\r\n\r\n"s, "200 hello"},
        {"chunk lines ending in bare LF", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\nhello\n0\n\n"s, "200 hello"},
        {"a chunk cut short by the close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nhello"s, "error ConnectionLost"},
        {"a body read to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello world"s, "200 hello world"},
        {"an HTTP/1.0 body read to the close", "HTTP/1.0 200 OK\r\n\r\nhello world"s, "200 hello world"},
        {"a body shorter than its Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello"s, "error ConnectionLost"},
        {"a head cut short by the close", "HTTP/1.1 200 OK\r\nContent-Le"s, "200 "},
        {"no reply at all", ""s, "error ConnectionLost"},
        {"a reply without a status line", "hello world"s, "error ConnectionLost"},
        {"a NUL in another field", "HTTP/1.1 200 OK\r\nX-Other: a\0b\r\nContent-Length: 5\r\n\r\nhello"s, "error ConnectionLost"},
        {"a 302 with a body of its own", "HTTP/1.1 302 Found\r\nLocation: /good\r\nContent-Length: 5\r\n\r\nmoved"s, "200 good"},
        {"a 302 with a chunked body", "HTTP/1.1 302 Found\r\nLocation: /good\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nmoved\r\n0\r\n\r\n"s, "200 good"},
        {"a 302 with a body read to the close", "HTTP/1.1 302 Found\r\nLocation: /good\r\nConnection: close\r\n\r\nmoved"s, "200 good"},
        {"a 100, then the answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"s, "200 hello"},
        {"a 100 whose head ends in a bare LF line, then a 302", "HTTP/1.1 100 Continue\r\n\nHTTP/1.1 302 Found\r\nLocation: /good\r\nContent-Length: 0\r\n\r\n"s, "200 good"},
    };
    auto codeName = [](pf::HttpError::Code code) {
        switch (code) {
            case pf::HttpError::Code::BadAddress: return "BadAddress";
            case pf::HttpError::Code::CannotConnect: return "CannotConnect";
            case pf::HttpError::Code::TimedOut: return "TimedOut";
            case pf::HttpError::Code::ConnectionLost: return "ConnectionLost";
            case pf::HttpError::Code::Cancelled: return "Cancelled";
            case pf::HttpError::Code::Unknown: return "Unknown";
        }
        return "?";
    };
    // Line ends written out, so a row's outcome reads as the table does.
    auto visible = [](const std::string& bytes) {
        std::string shown;
        for (const char c : bytes) shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawReplyServer raw(c.reply, true, hops);
        ASSERT_TRUE(raw.listening());
        pf::HttpRequest request;
        request.url = raw.base() + "/";
        request.timeout = 5;
        const Outcome out = send(request);
        const std::string outcome = out.error ? std::string("error ") + codeName(out.error->code)
                                              : std::to_string(out.response->statusCode) + " " + visible(out.body);
        EXPECT_EQ(outcome, c.outcome);
    }
}

// What went out over TLS never goes on in clear text: a redirect from https to http ends the
// request with an error, and the http server hears nothing.
TEST_F(HttpTransportTest, ARedirectFromHttpsToHttpIsRefused) {
    OriginServer& secure = serve("127.0.0.1", &*certificate);
    OriginServer& plain = serve("127.0.0.1");
    struct Case {
        const char* method;
        int status;
    };
    for (const Case& c : {Case{"GET", 302}, Case{"GET", 301}, Case{"POST", 307}, Case{"POST", 308}}) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
        secure.forget();
        secure.redirect("/start", c.status, plain.base() + "/landing");
        pf::HttpRequest request;
        request.url = secure.base() + "/start";
        request.method = c.method;
        request.headers = kCredentials;
        if (std::string(c.method) == "POST") request.body = pf::Bytes{'a', '=', '1'};
        Outcome out = send(request);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->code, pf::HttpError::Code::Unknown);
        EXPECT_EQ(secure.seen().size(), 1u);
        EXPECT_TRUE(plain.seen().empty());
    }

    // The same https server is reached, and followed to within itself, as any other (the
    // Location's escapes as written).
    secure.forget();
    secure.redirect("/start", 302, "/landing?q=a%26b");
    pf::HttpRequest request;
    request.url = secure.base() + "/start";
    Outcome out = send(request);
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(out.body, "here");
    ASSERT_EQ(secure.seen().size(), 2u);
    EXPECT_EQ(secure.seen()[1].target, "/landing?q=a%26b");
}

// What a refused TLS connection's message says, for logs (the user sees the app's own message):
// the certificate names another host or address, comes from no authority trusted, is out of its
// dates, or the handshake itself failed.
constexpr const char* kNamesAnotherHost = "the certificate does not name the host asked";
constexpr const char* kNamesAnotherAddress = "the certificate does not name the address asked";
constexpr const char* kNotTrusted = "the certificate is not from an authority trusted";

// An https server is believed only with a certificate from the authorities trusted.
TEST_F(HttpTransportTest, AnHttpsServerWithACertificateNotTrustedIsNotReached) {
    OriginServer& secure = serve("127.0.0.1", &*certificate);
    pf::detail::setCertificateAuthorities("");  // the system's authorities know nothing of it
    pf::HttpRequest request;
    request.url = secure.base() + "/start";
    Outcome out = send(request);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, pf::HttpError::Code::CannotConnect);
    EXPECT_NE(out.error->message.find(kNotTrusted), std::string::npos) << out.error->message;
    EXPECT_TRUE(secure.seen().empty());
}

// A server that answers the handshake with something other than TLS is not reached, and the
// error says the handshake failed.
TEST_F(HttpTransportTest, AHandshakeThatFailsSaysSo) {
    RawReplyServer plain("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false);
    ASSERT_TRUE(plain.listening());
    pf::HttpRequest request;
    request.url = "https" + plain.base().substr(4) + "/start";
    Outcome out = send(request);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, pf::HttpError::Code::CannotConnect);
    EXPECT_NE(out.error->message.find("the handshake failed"), std::string::npos) << out.error->message;
}

// An https server is believed only with a certificate from an authority trusted, within its
// dates, that names the host asked among its alternative names: the name (the asked name and the
// certificate's each written with a final dot or without; a wildcard for one label, whole), or
// for an address written out, that address (an IPv4 address written as IPv6 is that IPv4
// address); the common name is never enough. An address is never sent as the name in the
// handshake, which may carry only host names, and a name goes without its final dot. A refusal's
// message says why.
TEST_F(HttpTransportTest, AnHttpsServerIsBelievedOnlyWithACertificateForTheHostAsked) {
    const LoopbackCertificate elsewhere(root, "elsewhere", "DNS:other.example,IP:10.9.9.9", "other.example");
    const LoopbackCertificate commonNameOnly(root, "common-name-only", "DNS:other.example", "127.0.0.1");
    const LoopbackCertificate addressesAndCommonName(root, "addresses-and-common-name", "IP:127.0.0.1", "localhost");
    const LoopbackCertificate commonNameAlone(root, "common-name-alone", "", "localhost");
    const LoopbackCertificate stranger(root, "stranger");  // the loopback names, from no authority trusted
    const LoopbackCertificate unknownAuthority(root, "unknown-authority", "DNS:unknown.example", "unknown authority");
    const LoopbackCertificate issuedByUnknown(root, "issued-by-unknown", kLoopbackNames, "localhost", -60, kDay,
                                              &unknownAuthority);
    const LoopbackCertificate dotted(root, "dotted", "DNS:localhost.", "localhost");
    const LoopbackCertificate dottedWildcard(root, "dotted-wildcard", "DNS:*.example.test.", "example.test");
    const LoopbackCertificate dottedPartialWildcard(root, "dotted-partial-wildcard", "DNS:w*.example.test.", "example.test");
    const LoopbackCertificate expired(root, "expired", kLoopbackNames, "localhost", -2 * kDay, -kDay);
    const LoopbackCertificate notYetValid(root, "not-yet-valid", kLoopbackNames, "localhost", kDay, 2 * kDay);
    for (const LoopbackCertificate* made : {&elsewhere, &commonNameOnly, &addressesAndCommonName, &commonNameAlone,
                                            &stranger, &unknownAuthority, &issuedByUnknown, &dotted, &dottedWildcard,
                                            &dottedPartialWildcard, &expired, &notYetValid})
        ASSERT_TRUE(made->made()) << made->certificateFile();
    pf::detail::setHostResolver([](const std::string&, int) { return std::vector<std::string>{"127.0.0.1"}; });
    struct Case {
        const char* name;
        const LoopbackCertificate* serves;
        const LoopbackCertificate* trusted;
        const char* listens;
        const char* host;  // as the address writes it
        bool answers;
        const char* serverName;    // sent in the handshake
        const char* why = nullptr;  // in a refusal's message
    };
    const LoopbackCertificate* loopback = &*certificate;
    const std::vector<Case> cases = {
        {"an IPv4 address", loopback, loopback, "127.0.0.1", "127.0.0.1", true, ""},
        {"an IPv6 address", loopback, loopback, "::1", "[::1]", true, ""},
        {"an IPv4 address written as IPv6", loopback, loopback, "127.0.0.1", "[::ffff:7f00:1]", true, ""},
        {"a name", loopback, loopback, "127.0.0.1", "localhost", true, "localhost"},
        {"a name with a final dot", loopback, loopback, "127.0.0.1", "localhost.", true, "localhost"},
        {"a certificate's name with a final dot", &dotted, &dotted, "127.0.0.1", "localhost", true, "localhost"},
        {"a certificate's name with a final dot, asked with one", &dotted, &dotted, "127.0.0.1", "localhost.", true, "localhost"},
        {"a certificate's wildcard with a final dot", &dottedWildcard, &dottedWildcard, "127.0.0.1", "www.example.test", true, "www.example.test"},
        {"a certificate's wildcard with a final dot, asked with one", &dottedWildcard, &dottedWildcard, "127.0.0.1", "www.example.test.", true, "www.example.test"},
        {"a certificate's wildcard with a final dot, two labels asked", &dottedWildcard, &dottedWildcard, "127.0.0.1", "a.www.example.test", false, "", kNamesAnotherHost},
        {"a certificate's partial wildcard with a final dot", &dottedPartialWildcard, &dottedPartialWildcard, "127.0.0.1", "www.example.test", false, "", kNamesAnotherHost},
        {"another address, asked by IPv4", &elsewhere, &elsewhere, "127.0.0.1", "127.0.0.1", false, "", kNamesAnotherAddress},
        {"another address, asked by IPv6", &elsewhere, &elsewhere, "::1", "[::1]", false, "", kNamesAnotherAddress},
        {"another address, asked by IPv4 written as IPv6", &elsewhere, &elsewhere, "127.0.0.1", "[::ffff:7f00:1]", false, "", kNamesAnotherAddress},
        {"another name", &elsewhere, &elsewhere, "127.0.0.1", "localhost", false, "", kNamesAnotherHost},
        {"the address in the common name alone", &commonNameOnly, &commonNameOnly, "127.0.0.1", "127.0.0.1", false, "", kNamesAnotherAddress},
        {"the name in the common name, addresses alone beside it", &addressesAndCommonName, &addressesAndCommonName, "127.0.0.1", "localhost", false, "", kNamesAnotherHost},
        {"the name in the common name, no alternative names", &commonNameAlone, &commonNameAlone, "127.0.0.1", "localhost", false, "", kNamesAnotherHost},
        {"a self-signed certificate not trusted, asked by address", &stranger, loopback, "127.0.0.1", "127.0.0.1", false, "", kNotTrusted},
        {"a self-signed certificate not trusted, asked by name", &stranger, loopback, "127.0.0.1", "localhost", false, "", kNotTrusted},
        {"an issuer nobody trusts", &issuedByUnknown, loopback, "127.0.0.1", "localhost", false, "", kNotTrusted},
        {"an expired certificate", &expired, &expired, "127.0.0.1", "localhost", false, "", "the certificate has expired"},
        {"a certificate not valid yet", &notYetValid, &notYetValid, "127.0.0.1", "localhost", false, "", "the certificate is not valid yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::detail::setCertificateAuthorities(c.trusted->certificateFile());
        OriginServer& server = serve(c.listens, c.serves);
        pf::HttpRequest request;
        request.url = std::string("https://") + c.host + ":" + std::to_string(server.port()) + "/start";
        request.idempotent = false;  // a connection of its own, closed at once: the server stops at once
        Outcome out = send(request);
        const std::vector<OriginServer::Seen> seen = server.seen();
        if (c.answers) {
            EXPECT_FALSE(out.error) << out.error->message;
            EXPECT_EQ(out.body, "here");
            EXPECT_EQ(seen.size(), 1u);
            if (!seen.empty()) {
                EXPECT_EQ(seen[0].serverName, c.serverName);
            }
        } else {
            EXPECT_EQ(out.error ? std::optional(out.error->code) : std::nullopt, pf::HttpError::Code::CannotConnect);
            const std::string message = out.error ? out.error->message : "";
            EXPECT_NE(message.find(c.why), std::string::npos) << message;
            EXPECT_TRUE(seen.empty());
        }
        servers.pop_back();
    }
}

// A request names its body's length once, an empty body's too where the method may carry one
// (two lengths, even equal, make a server refuse the request), and a read without a body names
// none; so does each request a 307 sends on.
TEST_F(HttpTransportTest, ARequestNamesItsBodysLengthOnce) {
    OriginServer& server = serve("127.0.0.1");
    struct Case {
        const char* method;
        std::string body;
        std::optional<std::string> length;  // the Content-Length the server reads; none: no header
    };
    const std::vector<Case> cases = {
        {"POST", "", "0"},   {"POST", "a=1", "3"},   {"PUT", "", "0"},          {"PUT", "a=1", "3"},
        {"PATCH", "", "0"},  {"DELETE", "", "0"},    {"DELETE", "a=1", "3"},    {"GET", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " with a body of " + std::to_string(c.body.size()));
        server.forget();
        server.redirect("/start", 307, "/landing");
        pf::HttpRequest request;
        request.url = server.base() + "/start";
        request.method = c.method;
        request.headers = {{"Content-Length", "99"}};  // not the body's: left out
        request.body.assign(c.body.begin(), c.body.end());
        Outcome out = send(request);
        ASSERT_FALSE(out.error) << out.error->message;
        const std::vector<OriginServer::Seen> seen = server.seen();
        ASSERT_EQ(seen.size(), 2u);
        for (const OriginServer::Seen& arrived : seen) {
            SCOPED_TRACE(arrived.target);
            EXPECT_EQ(arrived.method, c.method);
            EXPECT_EQ(arrived.headers.count("Content-Length"), c.length ? 1u : 0u);
            EXPECT_EQ(arrived.header("Content-Length"), c.length);
            EXPECT_EQ(arrived.body, c.body);
        }
    }
}

// Every global IPv6 address has letters in it. Written as the host of an address, it is reached
// and named in the Host header; a redirect within it stays on its origin (credentials kept) and
// a run of reads keeps to one connection.
TEST_F(HttpTransportTest, AHostWrittenAsAnIpv6AddressIsReached) {
    OriginServer& mapped = serve("127.0.0.1");
    OriginServer& loopback = serve("::1");
    struct Case {
        OriginServer* server;
        std::string host;
    };
    for (const Case& c : {Case{&mapped, "[::ffff:7f00:1]"}, Case{&loopback, "[::1]"}, Case{&mapped, "[::FFFF:7F00:1]"}}) {
        SCOPED_TRACE(c.host);
        c.server->forget();
        c.server->redirect("/start", 302, "/landing");
        const std::string authority = c.host + ":" + std::to_string(c.server->port());
        for (const char* path : {"/start", "/again"}) {
            pf::HttpRequest request;
            request.url = "http://" + authority + path;
            request.headers = kCredentials;
            Outcome out = send(request);
            ASSERT_FALSE(out.error) << out.error->message;
            EXPECT_EQ(out.body, "here");
        }
        const auto seen = c.server->seen();
        ASSERT_EQ(seen.size(), 3u);
        std::string lowered = authority;
        for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const auto& request : seen) {
            SCOPED_TRACE(request.target);
            EXPECT_EQ(request.header("Host"), lowered);
            EXPECT_EQ(request.header("Authorization"), "Bearer secret-token");
            EXPECT_EQ(request.remotePort, seen[0].remotePort);
        }
        EXPECT_EQ(seen[1].target, "/landing");
    }
}

// A worker keeps a few connections for reads, to the origins it used last, however many origins
// it meets and while it is busy: the one used last is still kept, the one used longest ago was
// closed. A writing request goes on a connection of its own, which is not kept.
TEST_F(HttpTransportTest, AWorkerKeepsAFewConnectionsHoweverManyOriginsItMeets) {
    // Threads of earlier tests may still keep connections of their own.
    const std::size_t keptBefore = pf::detail::keptConnectionCount();
    const auto kept = static_cast<std::size_t>(pf::detail::kKeptConnectionsPerWorker);
    for (std::size_t i = 0; i < kept + 4; ++i) serve("127.0.0.1");
    auto read = [&](OriginServer& server, bool idempotent) {
        pf::HttpRequest request;
        request.url = server.base() + "/read";
        request.method = idempotent ? "GET" : "POST";
        request.idempotent = idempotent;
        const Outcome out = send(request);
        EXPECT_FALSE(out.error) << out.error->message;
        return server.seen().back().remotePort;
    };
    std::vector<int> firstPorts;
    for (auto& server : servers) firstPorts.push_back(read(*server, true));
    EXPECT_EQ(pf::detail::keptConnectionCount(), keptBefore + kept);

    EXPECT_EQ(read(*servers.back(), true), firstPorts.back());
    EXPECT_NE(read(*servers.back(), false), firstPorts.back());
    EXPECT_NE(read(*servers.front(), true), firstPorts.front());
    EXPECT_EQ(pf::detail::keptConnectionCount(), keptBefore + kept);
}

// With no descriptor left, a request ends saying so, whether the thread's curl was made before
// or has to be made now; once descriptors are free again the thread's requests go through.
TEST_F(HttpTransportTest, AFullTableOfDescriptorsIsReportedAsSuch) {
    auto write = [](const OriginServer& server) {
        pf::HttpRequest request;
        request.url = server.base() + "/write";
        request.method = "POST";
        request.idempotent = false;  // a connection of its own, never a kept one
        return pf::detail::performHttp(request, {}, nullptr);
    };
    auto expectFull = [](const pf::HttpResult& result) {
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, pf::HttpError::Code::CannotConnect);
        EXPECT_TRUE(says(result.error, "too many open files")) << result.error->message;
    };
    // Each on a thread of its own, whose curl goes with it.
    for (const bool madeBefore : {true, false}) {
        SCOPED_TRACE(madeBefore ? "curl made before" : "curl made with the table full");
        std::thread([&] {
            if (madeBefore) {
                // A server that is gone before the table fills: a server closes its side of a
                // connection on a thread of its own, which would free a descriptor in the full
                // table at any moment.
                OriginServer before("127.0.0.1");
                EXPECT_TRUE(write(before).ok());
            }
            OriginServer server("127.0.0.1");
            pf::HttpResult result;
            {
                FullDescriptorTable full;
                result = write(server);
            }
            expectFull(result);
            EXPECT_TRUE(write(server).ok());
        }).join();
    }
}

// A body kept in memory ends at its bound, the request saying the reply was too large; one handed
// to a sink streams on past it until the sink has had enough. Whatever a sink throws ends the
// request with an error that says why, never the program.
TEST_F(HttpTransportTest, AnEndlessBodyEndsAtTheBoundOfMemoryAndStreamsOnToASink) {
    EndlessReplyServer endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(endless.listening());
    constexpr std::size_t kLimit = std::size_t{1} << 20;
    LoweredReplyLimit lowered(kLimit);
    class Sink : public pf::HttpBodySink {
    public:
        explicit Sink(std::function<bool(std::size_t)> keep) : m_keep(std::move(keep)) {}
        bool begin(const pf::HttpResponse&) override { return true; }
        bool write(const std::uint8_t*, std::size_t size) override {
            received += size;
            return m_keep(received);
        }
        std::atomic<std::size_t> received{0};

    private:
        std::function<bool(std::size_t)> m_keep;
    };
    struct Case {
        const char* name;
        std::function<bool(std::size_t)> keep;  // none: the body is kept in memory
        const char* says;
        std::size_t sinkReceives = 0;  // at least
    };
    const std::vector<Case> cases = {
        {"kept in memory", nullptr, "the reply is too large: above the 1 MB kept in memory"},
        {"streamed to a sink", [](std::size_t got) { return got < 4 * kLimit; }, "the body could not be kept", 4 * kLimit},
        {"to a sink out of memory", [](std::size_t) -> bool { throw std::bad_alloc(); }, "the reply is too large for the memory left"},
        {"to a sink that fails", [](std::size_t) -> bool { throw std::runtime_error("disk"); }, "the body could not be kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = c.keep ? std::make_shared<Sink>(c.keep) : nullptr;
        pf::HttpRequest request;
        request.url = endless.base() + "/";
        request.timeout = 30;
        request.bodySink = sink;
        const Outcome out = send(request);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->message, c.says);
        EXPECT_NE(out.error->code, pf::HttpError::Code::TimedOut);
        if (sink) {
            EXPECT_GE(sink->received.load(), c.sinkReceives);
        }
    }
}

// A head longer than curl reads, whether in its status line or in a field, ends the request as a
// lost connection that says why.
TEST_F(HttpTransportTest, AnEndlessHeadEndsAsALostConnectionThatSaysSo) {
    for (const char* start : {"HTTP/1.1 200 ", "HTTP/1.1 200 OK\r\nX-Endless: "}) {
        SCOPED_TRACE(start);
        EndlessReplyServer endless(start);
        ASSERT_TRUE(endless.listening());
        pf::HttpRequest request;
        request.url = endless.base() + "/";
        request.timeout = 30;
        const Outcome out = send(request);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->code, pf::HttpError::Code::ConnectionLost);
        EXPECT_TRUE(says(out.error, "head is longer than curl reads")) << out.error->message;
    }
}

// Requests ask for compressed replies, but for those that ask for a range of the bytes as the
// server keeps them; a compressed reply reaches the caller decoded, and the bound of a reply kept
// in memory counts the decoded bytes.
TEST_F(HttpTransportTest, ACompressedReplyReachesTheCallerDecoded) {
    OriginServer& server = serve("127.0.0.1");
    pf::HttpRequest asking;
    asking.url = server.base() + "/";
    ASSERT_FALSE(send(asking).error);
    asking.headers = {{"Range", "bytes=0-1"}};
    ASSERT_FALSE(send(asking).error);
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);
    EXPECT_EQ(seen[1].header("Accept-Encoding"), std::nullopt);

    std::string decoded;
    for (int i = 0; i < 10; ++i) decoded += "a compressed reply, decoded for its reader. ";
    // `decoded` as gzip writes it: 67 bytes.
    const std::string gzip(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x4b\x54\x48\xce\xcf\x2d\x28\x4a\x2d\x2e\x4e\x4d\x51\x28\x4a\x2d"
        "\xc8\xa9\xd4\x51\x48\x49\x4d\xce\x4f\x01\x72\xd3\xf2\x8b\x14\x32\x4b\x8a\x81\xc2\x89\x29\xa9\x45\x7a\x0a"
        "\x89\xa3\x6a\x07\x8d\x5a\x00\x6d\x50\x5f\x5a\xb8\x01\x00\x00",
        67);
    RawReplyServer raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 67\r\n\r\n" + gzip);
    ASSERT_TRUE(raw.listening());
    pf::HttpRequest request;
    request.url = raw.base() + "/";
    request.timeout = 10;
    const Outcome out = send(request);
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(out.body, decoded);

    LoweredReplyLimit lowered(100);  // above the bytes that come, below the bytes they decode to
    const Outcome bounded = send(request);
    EXPECT_TRUE(says(bounded.error, "too large")) << (bounded.error ? bounded.error->message : bounded.body);
}
