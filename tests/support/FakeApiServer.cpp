#include "tests/support/FakeApiServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Url.h"

namespace testsupport {

namespace {

// Used for header names. The unsigned char cast keeps std::tolower defined for bytes above 127.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// When unescape gives nothing, the raw text is kept, so a malformed escape still yields a usable
// key or value.
std::string decodeComponent(std::string_view raw) {
    auto decoded = pf::Url::unescape(raw);
    return decoded ? *decoded : std::string(raw);
}

// Splits the text after '?' on '&'. Empty parts are skipped, a part without '=' gets an empty
// value, and duplicates stay in order. For example "/x?a=1&&b" gives {a,1},{b,""}.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view target) {
    std::vector<std::pair<std::string, std::string>> out;
    auto q = target.find('?');
    if (q == std::string_view::npos) return out;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view part = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (part.empty()) continue;
        auto eq = part.find('=');
        if (eq == std::string_view::npos) out.emplace_back(decodeComponent(part), "");
        else out.emplace_back(decodeComponent(part.substr(0, eq)), decodeComponent(part.substr(eq + 1)));
    }
    return out;
}

// The extension is lower-cased first, so "A.PNG" gives image/png. A name without a dot, or with an
// unknown extension, gives application/octet-stream.
std::string contentTypeFor(const std::string& name) {
    auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "html") return "text/html; charset=utf-8";
    if (ext == "json") return "application/json; charset=utf-8";
    return "application/octet-stream";
}

// "/user.php" -> "user"; nothing for paths that are not one PHP endpoint at the root.
std::optional<std::string> endpointStem(const std::string& path) {
    // The size of at least 6 leaves a stem of at least one character ("/a.php" is 6). substr(1,
    // size - 5) drops the leading '/' and the ".php". A stem that isSafeFileName refuses gives
    // nothing.
    if (path.size() < 6 || path.front() != '/' || path.compare(path.size() - 4, 4, ".php") != 0) return std::nullopt;
    std::string stem = path.substr(1, path.size() - 5);
    if (!pf::FileUtil::isSafeFileName(stem)) return std::nullopt;
    return stem;
}

std::string jsonQuote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

// A list fixture that pages and filters itself (see FakeApiServer.h): the page of the items
// that match the request's filters, "count" the number that matched, and no key starting
// with "_" left in the reply.
std::string pagedReply(const std::string& body, const RecordedRequest& request) {
    const pf::Value fixture = pf::json::parse(body);
    const pf::Value paged = fixture["_paged"];
    // A body that is not an object, or has no "_paged" object, goes out as written.
    if (!fixture.isDict() || !paged.isDict()) return body;
    const std::string listKey = paged["list"].text();
    // Reads the query parameter whose name the "_paged" object gives under `key`. An absent or
    // empty parameter gives the fallback.
    auto number = [&](const char* key, long long fallback) {
        const std::string text = request.queryValue(paged[key].text());
        return text.empty() ? fallback : pf::Value(text).integerValue();
    };
    // Both are clamped to at least 1, so page=0 or a negative size acts as 1.
    const long long page = std::max(1LL, number("page", 1));
    const long long size = std::max(1LL, number("size", 30));
    // An empty value, "0" or "(null)" means the filter was not chosen and keeps every item.
    auto chosen = [](const std::string& value) { return !value.empty() && value != "0" && value != "(null)"; };

    pf::Array matched;
    for (const pf::Value& item : fixture[listKey].array()) {
        bool keep = true;
        for (const pf::Value& filter : paged["filters"].array()) {
            const std::string value = request.queryValue(filter.text());
            // Filter "type" with type=3 keeps only items whose "_type" reads "3". Every chosen
            // filter must match.
            if (chosen(value) && item["_" + filter.text()].text() != value) keep = false;
        }
        if (!keep) continue;
        pf::Dict visible;
        for (const auto& [key, value] : item.dict())
            if (key.empty() || key.view().front() != '_') visible.set(key, value);
        matched.push(pf::Value(visible));
    }
    pf::Array slice;
    // Takes indexes [(page-1)*size, page*size), cut at the match count. For example, page 2 with
    // size 30 over 45 matches gives items 30 to 44, and pages past the end give an empty list.
    for (long long i = (page - 1) * size; i < page * size && i < static_cast<long long>(matched.size()); ++i)
        slice.push(matched.at(static_cast<std::size_t>(i)));

    pf::Dict reply;
    // Top-level keys are copied except "_" keys and the list itself. "count" is the total matched,
    // not the size of the slice.
    for (const auto& [key, value] : fixture.dict())
        if (!key.empty() && key.view().front() != '_' && key != listKey) reply.set(key, value);
    reply.set("count", pf::Value(static_cast<long long>(matched.size())));
    reply.set(listKey, pf::Value(slice));
    // If writing fails, the unpaged fixture text is sent instead.
    return pf::json::write(pf::Value(reply)).value_or(body);
}

constexpr const char* kNotFound = "{\"err_des\":\"not found\"}";

// The text form of a record's key, so the number 12 and the text "12" name the same record.
std::string keyText(const pf::Value& value) { return value.isString() || value.isNumber() ? value.text() : std::string(); }

// A detail fixture that answers from the records of list fixtures (see FakeApiServer.h): the
// record whose key equals the request's value, without its "_" keys, or the fixture's
// "missing" reply. `listText` reads a list fixture by its name ("goods/getgoodslist").
std::string recordReply(const std::string& body, const RecordedRequest& request,
                        const std::function<std::optional<std::string>(const std::string&)>& listText) {
    const pf::Value fixture = pf::json::parse(body);
    const pf::Value rule = fixture["_record"];
    if (!fixture.isDict() || !rule.isDict()) return body;
    // The parameter named by "query" holds the key value. When it is empty, no list is searched
    // and the "missing" reply is used.
    const std::string wanted = request.queryValue(rule["query"].text());
    const std::string key = rule["key"].text();
    pf::Value found;
    if (!wanted.empty()) {
        // Each entry is a pair [fixture name, list key]. List fixtures that cannot be read are
        // skipped, and the first match in list order wins.
        for (const pf::Value& source : rule["lists"].array()) {
            const auto text = listText(source.at(0).text());
            if (!text) continue;
            for (const pf::Value& item : pf::json::parse(*text)[source.at(1).text()].array())
                if (keyText(item[key]) == wanted) {
                    found = item;
                    break;
                }
            if (!found.isNil()) break;
        }
    }
    if (found.isNil()) {
        const pf::Value missing = fixture["missing"];
        // The fixture's own "missing" object is used if it has one, otherwise kNotFound.
        return missing.isDict() ? pf::json::write(missing).value_or(kNotFound) : std::string(kNotFound);
    }
    pf::Dict record;
    for (const auto& [name, value] : found.dict())
        if (name.empty() || name.view().front() != '_') record.set(name, value);
    pf::Value reply(record);
    // With "under" set to "data", the reply becomes {"data":{...record...}}.
    if (const std::string under = rule["under"].text(); !under.empty()) reply = pf::Value(pf::Dict{{under, reply}});
    return pf::json::write(reply).value_or(body);
}

}  // namespace

// ----- RecordedRequest -----

std::string RecordedRequest::queryValue(const std::string& key) const {
    // Returns the first value for a repeated key. An absent key and an empty value both give "",
    // and hasQuery tells them apart.
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return {};
}

bool RecordedRequest::hasQuery(const std::string& key) const {
    return std::any_of(query.begin(), query.end(), [&](const auto& kv) { return kv.first == key; });
}

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoreCase(k, name)) return v;
    return {};
}

// ----- Fault -----

Fault Fault::delay(double seconds) {
    // Each factory sets only the fields its kind reads; the rest keep their defaults.
    Fault f;
    f.kind = Kind::Delay;
    f.seconds = seconds;
    return f;
}
Fault Fault::hold() {
    Fault f;
    f.kind = Kind::Hold;
    return f;
}
Fault Fault::drop() {
    Fault f;
    f.kind = Kind::Drop;
    return f;
}
Fault Fault::httpError(int status) {
    Fault f;
    f.kind = Kind::HttpError;
    f.status = status;
    return f;
}
Fault Fault::garbage() {
    Fault f;
    f.kind = Kind::Garbage;
    return f;
}
Fault Fault::errDes(std::string text) {
    Fault f;
    f.kind = Kind::ErrDes;
    f.text = std::move(text);
    return f;
}

Fault Fault::cut(std::size_t bytes) {
    Fault f;
    f.kind = Kind::Cut;
    f.bytes = bytes;
    return f;
}

Fault Fault::paced(std::size_t bytes, double seconds) {
    Fault f;
    f.kind = Kind::Paced;
    // A piece size of 0 becomes 1, so every write of a paced reply sends at least one byte.
    f.bytes = bytes > 0 ? bytes : 1;
    f.seconds = seconds;
    return f;
}

// ----- the server -----

std::string FakeApiServer::defaultFixturesDir() {
    // A non-empty FAKE_API_FIXTURES overrides the fixtures folder in the source tree.
    if (const char* env = std::getenv("FAKE_API_FIXTURES"); env && *env) return env;
    return (std::filesystem::path(APP_SOURCE_DIR) / "tests" / "support" / "fixtures").string();
}

FakeApiServer::FakeApiServer(std::string fixturesDir) : m_fixtures(std::move(fixturesDir)) {}

FakeApiServer::~FakeApiServer() { stop(); }

std::string FakeApiServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

bool FakeApiServer::isRunning() const { return m_server && m_server->is_running(); }

// Any server already running is stopped first, so start() can also be used to switch ports.
bool FakeApiServer::start(int port) {
    stop();
    auto server = std::make_unique<httplib::Server>();
    // The library's own thread pool, built here rather than inside the library: a build under
    // ThreadSanitizer then sees how connections are handed to the server's threads.
    server->new_task_queue = [] { return new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT); };
    server->set_tcp_nodelay(true);
    // Without keep-alive every reply closes its connection, so stop() never waits for idle
    // connections of clients to time out.
    if (m_keepAlive) {
        server->set_keep_alive_timeout(1);
        // As generous as common servers: the library's own limit of five requests a connection
        // made both sides of the request benchmarks reconnect every fifth request.
        server->set_keep_alive_max_count(1000);
    } else {
        server->set_keep_alive_max_count(1);
    }
    installRoutes(*server);
    int bound = port;
    // Port 0 asks for any free port, and the port that was actually bound is kept in m_port for
    // baseUrl().
    if (port == 0) {
        bound = server->bind_to_any_port("127.0.0.1");
        if (bound <= 0) return false;
    } else if (!server->bind_to_port("127.0.0.1", port)) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        // Reset before the new accept loop runs, so handlers of the new server do not see the stop
        // flag left by the previous stop().
        m_stopping = false;
    }
    m_port = bound;
    m_server = std::move(server);
    httplib::Server* raw = m_server.get();
    // The raw pointer stays valid for the thread's life, because stop() joins the thread before
    // resetting m_server.
    m_thread = std::thread([raw] { raw->listen_after_bind(); });
    // Bound and listening already; wait only until the accept loop runs, so stop() right after
    // start() cannot race it.
    for (int i = 0; i < 2000 && !raw->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return raw->is_running();
}

// Order matters. The stop flag and notify wake handlers waiting in Delay, Hold and Paced, so the
// server's stop and the join can finish. m_stopping stays true until the next start().
void FakeApiServer::stop() {
    if (!m_server) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
}

bool FakeApiServer::restart() {
    // Reuses the last bound port, so baseUrl() stays the same across the restart.
    int port = m_port;
    stop();
    return start(port);
}

void FakeApiServer::setReply(const std::string& path, const std::string& action, std::string body, int status,
                             std::string contentType) {
    std::lock_guard lock(m_mutex);
    // Keyed by (path, action); a later call for the same pair replaces the earlier reply.
    m_replies[{path, action}] = Reply{status, std::move(contentType), std::move(body)};
}

void FakeApiServer::clearReplies() {
    std::lock_guard lock(m_mutex);
    m_replies.clear();
}

void FakeApiServer::addFile(const std::string& path, std::string bytes, std::string contentType) {
    std::lock_guard lock(m_mutex);
    m_files[path] = Reply{200, std::move(contentType), std::move(bytes)};
}

void FakeApiServer::setHonourRanges(bool honour) {
    std::lock_guard lock(m_mutex);
    m_honourRanges = honour;
}

void FakeApiServer::setKeepsProfileChanges(bool keep) {
    std::lock_guard lock(m_mutex);
    m_keepProfile = keep;
}

// Only acts on 200 replies to /user.php for these three actions, and only while
// setKeepsProfileChanges(true) is in force.
void FakeApiServer::keepProfileChange(const RecordedRequest& request, Reply& reply) {
    const std::string action = request.action();
    if (request.path != "/user.php" || reply.status != 200 ||
        (action != "modifynickname" && action != "setheadpic" && action != "getself"))
        return;
    std::optional<std::string> nickname, headpic;
    {
        std::lock_guard lock(m_mutex);
        if (!m_keepProfile) return;
        // An empty nickname is not kept, and the previous one stays.
        if (const std::string name = request.queryValue("nickname"); action == "modifynickname" && !name.empty())
            m_keptNickname = name;
        // Only a body beginning with the PNG signature is kept. It is stored as an added file, and
        // its URL becomes the kept head picture.
        if (action == "setheadpic" && request.body.rfind("\x89PNG", 0) == 0) {
            // A new address for each picture: the application keeps pictures by address.
            const std::string path = "/images/avatar-upload-" + std::to_string(++m_uploadedAvatars) + ".png";
            m_files[path] = Reply{200, "image/png", request.body};
            m_keptHeadpic = url(path);
        }
        // Copies are taken under the lock, so the JSON work below runs without holding m_mutex.
        nickname = m_keptNickname;
        headpic = m_keptHeadpic;
    }
    const pf::Value record = pf::json::parse(reply.body);
    // A reply that is not a JSON object, or the case where nothing has been kept yet, leaves the
    // body as it was.
    if (!record.isDict() || (!nickname && !headpic)) return;
    pf::Dict fields = record.dict();
    if (nickname) fields.set("nickname", pf::Value(*nickname));
    if (headpic) fields.set("headpic", pf::Value(*headpic));
    if (auto body = pf::json::write(record)) reply.body = std::move(*body);
}

void FakeApiServer::setFault(const std::string& path, const std::string& action, Fault fault, int times) {
    std::lock_guard lock(m_mutex);
    // A times value above 0 counts matches down and removes the rule at zero. Zero or below keeps
    // the rule for every match.
    m_faults.push_back(FaultRule{path, action, std::move(fault), times});
}

void FakeApiServer::clearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void FakeApiServer::releaseHeld() {
    {
        std::lock_guard lock(m_mutex);
        // Every request held under an older generation wakes and carries on. Requests held after
        // this bump wait for the next release.
        ++m_releaseGeneration;
    }
    m_changed.notify_all();
}

void FakeApiServer::setRequestObserver(RequestObserver observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

std::size_t FakeApiServer::heldCount() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::vector<RecordedRequest> FakeApiServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<RecordedRequest> FakeApiServer::requests(const std::string& path, const std::string& action) const {
    std::lock_guard lock(m_mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : m_requests)
        if (r.path == path && (action.empty() || r.action() == action)) out.push_back(r);
    return out;
}

std::size_t FakeApiServer::requestCount(const std::string& path, const std::string& action) const {
    // An empty path counts every request, whatever the action.
    if (path.empty()) {
        std::lock_guard lock(m_mutex);
        return m_requests.size();
    }
    return requests(path, action).size();
}

void FakeApiServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool FakeApiServer::waitForRequestCount(std::size_t count, double timeoutSeconds) const {
    std::unique_lock lock(m_mutex);
    // The handler notifies m_changed after each request is recorded. The call returns false if
    // `count` is not reached in time.
    return m_changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                              [&] { return m_requests.size() >= count; });
}

// Lookup order is replies set by the test (by path and action), then added files (by path), then
// fixture files.
std::optional<FakeApiServer::Reply> FakeApiServer::replyFor(const RecordedRequest& request) const {
    const std::string action = request.action();
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_replies.find({request.path, action}); it != m_replies.end()) return it->second;
        if (auto it = m_files.find(request.path); it != m_files.end()) return it->second;
    }
    namespace fs = std::filesystem;
    // A fixture text with "{{BASE}}" (pictures, pages) standing for this server, whatever its port.
    auto readText = [&](const fs::path& file) -> std::optional<std::string> {
        auto bytes = pf::FileUtil::readFile(file.string());
        if (!bytes) return std::nullopt;
        std::string body(bytes->begin(), bytes->end());
        const std::string marker = "{{BASE}}";
        const std::string base = baseUrl();
        // The search restarts after the inserted base URL, so text just inserted is never searched
        // again.
        for (auto at = body.find(marker); at != std::string::npos; at = body.find(marker, at + base.size()))
            body.replace(at, marker.size(), base);
        return body;
    };
    // "goods/getgoodslist" reads api/goods/getgoodslist.json. Both parts must pass isSafeFileName.
    auto listText = [&](const std::string& name) -> std::optional<std::string> {
        const auto slash = name.find('/');
        if (slash == std::string::npos || !pf::FileUtil::isSafeFileName(name.substr(0, slash)) ||
            !pf::FileUtil::isSafeFileName(name.substr(slash + 1)))
            return std::nullopt;
        return readText(fs::path(m_fixtures) / "api" / name.substr(0, slash) / (name.substr(slash + 1) + ".json"));
    };
    auto serveFile = [&](const fs::path& file) -> std::optional<Reply> {
        std::string type = contentTypeFor(file.filename().string());
        // Image files are sent as raw bytes, with no {{BASE}} replacement.
        if (type.rfind("image/", 0) == 0) {
            auto bytes = pf::FileUtil::readFile(file.string());
            if (!bytes) return std::nullopt;
            return Reply{200, type, std::string(bytes->begin(), bytes->end())};
        }
        auto body = readText(file);
        if (!body) return std::nullopt;
        // A fixture mentioning "_paged" is paged; otherwise one mentioning "_record" is answered
        // from a record.
        if (body->find("\"_paged\"") != std::string::npos) *body = pagedReply(*body, request);
        else if (body->find("\"_record\"") != std::string::npos) *body = recordReply(*body, request, listText);
        return Reply{200, type, std::move(*body)};
    };
    if (auto stem = endpointStem(request.path)) {
        fs::path folder = fs::path(m_fixtures) / "api" / *stem;
        // Without an action, _.json is served, or _.html if there is no _.json.
        if (action.empty()) {
            if (auto r = serveFile(folder / "_.json")) return r;
            return serveFile(folder / "_.html");
        }
        // The action names a file: only a plain name may, so a request cannot read elsewhere.
        if (!pf::FileUtil::isSafeFileName(action)) return std::nullopt;
        return serveFile(folder / (action + ".json"));
    }
    const std::string images = "/images/";
    if (request.path.compare(0, images.size(), images) == 0) {
        std::string name = request.path.substr(images.size());
        if (!pf::FileUtil::isSafeFileName(name)) return std::nullopt;
        return serveFile(fs::path(m_fixtures) / "images" / name);
    }
    // Any other path is a page of the sample data: "/a/b" is pages/a/b.html, "/a/b.html" is
    // pages/a/b.html. Every part must be a plain name, so a request cannot read elsewhere.
    fs::path page = fs::path(m_fixtures) / "pages";
    std::string_view rest = request.path;
    if (rest.size() < 2 || rest.front() != '/') return std::nullopt;
    rest.remove_prefix(1);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string part(rest.substr(0, slash));
        if (!pf::FileUtil::isSafeFileName(part)) return std::nullopt;
        page /= part;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    // "/a/b" and "/a/b.html" both map to pages/a/b.html.
    if (page.extension() != ".html") page += ".html";
    return serveFile(page);
}

// The caller must hold m_mutex. Rules are tried in the order they were added, and an empty path or
// action in a rule matches any value.
std::optional<Fault> FakeApiServer::takeFaultLocked(const RecordedRequest& request) {
    const std::string action = request.action();
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!it->path.empty() && it->path != request.path) continue;
        if (!it->action.empty() && it->action != action) continue;
        // The fault is copied before erase, because erase invalidates `it`.
        Fault fault = it->fault;
        if (it->times > 0 && --it->times == 0) m_faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

void FakeApiServer::installRoutes(httplib::Server& server) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        rec.target = req.target;
        rec.query = parseQuery(req.target);
        for (const auto& [k, v] : req.headers) rec.headers.emplace_back(k, v);
        rec.body = req.body;
        // Everything is copied out of the library's request, so the record outlives the handler.
        rec.remotePort = req.remote_port;
        // The fault is chosen, and a hold counted, in the same step that records the request: a
        // test that has seen the request recorded and calls releaseHeld() then always lets it go.
        std::optional<Fault> fault;
        std::uint64_t holdGeneration = 0;
        RequestObserver observer;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(rec);
            fault = takeFaultLocked(rec);
            if (fault && fault->kind == Fault::Kind::Hold) {
                holdGeneration = m_releaseGeneration;
                ++m_held;
            }
            observer = m_observer;
        }
        // Notified after unlocking, so waitForRequestCount and heldCount see the new request at
        // once.
        m_changed.notify_all();
        // The observer is copied under the lock and called outside it, so it can call back into
        // the server, such as requests(), without locking m_mutex twice.
        if (observer) observer(rec);

        // Declares a 64-byte body but writes nothing and returns false, so the connection ends
        // without a reply body.
        auto dropConnection = [&res] {
            res.set_content_provider(
                64, "application/json", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        };

        if (fault) {
            switch (fault->kind) {
                case Fault::Kind::Delay: {
                    std::unique_lock lock(m_mutex);
                    // The delay ends early when the server stops. Either way, the normal reply
                    // follows.
                    m_changed.wait_for(lock, std::chrono::duration<double>(fault->seconds), [&] { return m_stopping; });
                    break;
                }
                case Fault::Kind::Hold: {
                    std::unique_lock lock(m_mutex);
                    // Waits for releaseHeld() to move the generation past the one seen when
                    // recorded, or for stop(). m_held is lowered in both cases.
                    m_changed.wait(lock, [&] { return m_stopping || m_releaseGeneration != holdGeneration; });
                    --m_held;
                    if (m_stopping) {
                        lock.unlock();
                        dropConnection();
                        return;
                    }
                    break;
                }
                case Fault::Kind::Drop:
                    dropConnection();
                    return;
                case Fault::Kind::HttpError:
                    res.status = fault->status;
                    res.set_content("<html><body>error</body></html>", "text/html");
                    return;
                case Fault::Kind::Garbage: {
                    static const char garbage[] = "\x89\x00\xff{\"err_des\":<html>\xc3\x28 not json";
                    res.set_content(std::string(garbage, sizeof garbage - 1), "application/json");
                    return;
                }
                case Fault::Kind::ErrDes:
                    res.set_content("{\"err_des\":" + jsonQuote(fault->text) + "}", "application/json; charset=utf-8");
                    return;
                // Cut and Paced need the reply body, so they are applied below, after the reply is
                // found.
                case Fault::Kind::Cut:
                case Fault::Kind::Paced:
                case Fault::Kind::None:
                    break;
            }
        }

        auto reply = replyFor(rec);
        // A path with no reply gets a 404 even when a Cut or Paced fault was taken.
        if (!reply) {
            res.status = 404;
            res.set_content(kNotFound, "application/json; charset=utf-8");
            return;
        }
        keepProfileChange(rec, *reply);
        bool honourRanges;
        {
            std::lock_guard lock(m_mutex);
            honourRanges = m_honourRanges;
        }
        if (reply->status != 200) res.status = reply->status;
        if (fault && fault->kind == Fault::Kind::Cut) {
            auto body = std::make_shared<std::string>(std::move(reply->body));
            // The cut is clipped to the body, so cut(10) on a 4-byte body sends all 4. The full
            // length is still declared, so a cut reply arrives short.
            const std::size_t cut = std::min(fault->bytes, body->size());
            res.set_content_provider(body->size(), reply->contentType,
                                     [body, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         if (offset >= cut) return false;  // closes the connection
                                         sink.write(body->data() + offset, std::min(length, cut - offset));
                                         return true;
                                     });
            return;
        }
        if (fault && fault->kind == Fault::Kind::Paced) {
            auto body = std::make_shared<std::string>(std::move(reply->body));
            const std::size_t piece = fault->bytes;
            const auto pause = std::chrono::duration<double>(fault->seconds);
            res.set_content_provider(body->size(), reply->contentType,
                                     [this, body, piece, pause](std::size_t offset, std::size_t length,
                                                                httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             std::unique_lock lock(m_mutex);
                                             if (m_changed.wait_for(lock, pause, [&] { return m_stopping; }))
                                                 return false;
                                         }
                                         // Each call writes at most `piece` bytes, with a pause
                                         // before every piece but the first. For example, 100
                                         // bytes with piece 30 go out as 30, 30, 30 and 10, with
                                         // three pauses; a stop during a pause ends the transfer.
                                         const std::size_t size = std::min({length, piece, body->size() - offset});
                                         sink.write(body->data() + offset, size);
                                         return true;
                                     });
            return;
        }
        if (!honourRanges && req.has_header("Range")) {
            // The library answers ranged requests with the asked bytes on its own; a chunked reply
            // goes out whole, as from a server that ignores ranges.
            auto body = std::make_shared<std::string>(std::move(reply->body));
            res.set_chunked_content_provider(reply->contentType, [body](std::size_t offset, httplib::DataSink& sink) {
                // The first call writes the whole remaining body, and the next call ends the
                // chunked reply.
                if (offset < body->size()) sink.write(body->data() + offset, body->size() - offset);
                else sink.done();
                return true;
            });
            return;
        }
        res.set_content(std::move(reply->body), reply->contentType);
    };
    // Bodies are read here rather than by the library, which refuses form-encoded bodies over
    // 8 KB, and the application sends its raw picture uploads with that type.
    auto withBody = [handler](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        // The request is copied so its body can be filled in before the shared handler runs.
        httplib::Request whole = req;
        read([&whole](const char* data, std::size_t length) {
            whole.body.append(data, length);
            return true;
        });
        handler(whole, res);
    };
    // The ".*" pattern sends every path to the handler. GET bodies are not read.
    server.Get(".*", handler);
    server.Post(".*", withBody);
    server.Put(".*", withBody);
    server.Delete(".*", withBody);
}

}  // namespace testsupport
