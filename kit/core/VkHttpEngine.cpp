/*
 * Builds HTTP requests from operations, runs them through a request centre and feeds each reply
 * back into its operation. An engine makes an operation (from its factory when one is registered)
 * with an address, an upper-cased method and a copy of the parameters. enqueueOperation turns the
 * operation into a pf::HttpRequest with requestFor, records it in a process-wide registry and
 * sends it. Its callbacks hold the operation alive and route the outcome to operationFinished,
 * operationFailed or reportProgress. The registry keeps weak operation pointers beside their
 * engine, so cancelling by address text or by engine finds live operations without extending their
 * lives.
 */
#include "kit/core/VkHttpEngine.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/ImageLoader.h"

namespace vk {

namespace {

// State shared by every engine; the one mutex guards both the operation list and the default image
// engine.
struct Running {
    std::mutex mutex;
    struct Entry {
        std::weak_ptr<VkHttpOperation> operation;
        const VkHttpEngine* engine;
    };
    // Entries whose operation has been destroyed are pruned lazily, on each enqueue and each
    // cancel.
    std::vector<Entry> operations;
    std::shared_ptr<VkHttpEngine> imageEngine;
};

Running& running() {
    // Allocated once and never deleted, so an engine destroyed during static destruction can still
    // reach it.
    static auto* r = new Running;
    return *r;
}

// Joins the parameters as key=value pairs separated by '&', escaping both sides, in the Dict's
// iteration order: {a:"1", b:"2"} gives "a=1&b=2". An empty Dict gives an empty string.
std::string queryString(const pf::Dict& params) {
    std::string out;
    for (const auto& [key, value] : params) {
        if (!out.empty()) out += '&';
        out += pf::Url::escapeQueryComponent(key) + "=" + pf::Url::escapeQueryComponent(value.text());
    }
    return out;
}

// A form-data part name or file name must not end the header line or the quoted text.
std::string quotedPartValue(std::string_view text) {
    // For example, a name a"b followed by CR LF becomes a%22b followed by two spaces.
    std::string out;
    for (char ch : text) {
        if (ch == '"') out += "%22";
        else if (ch == '\r' || ch == '\n') out += ' ';
        else out += ch;
    }
    return out;
}

std::string makeBoundary() {
    // One generator per thread, seeded once, so concurrent requests need no lock. 64 random bits
    // make it unlikely that the boundary text also appears inside a file's bytes.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char buf[40];
    // "VkBoundary" plus 16 hex digits is 26 characters, well within the 40-byte buffer.
    std::snprintf(buf, sizeof buf, "VkBoundary%016llx", static_cast<unsigned long long>(rng()));
    return buf;
}

// Copies the text's characters onto the end of the byte buffer unchanged.
void append(pf::Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

// ----- VkHttpOperation -----

void VkHttpOperation::declareClass(pf::ClassBuilder<VkHttpOperation>& c) {
    // Both properties are read-only: each has a getter and a null setter.
    c.property("url", "NSString", [](const VkHttpOperation& o) { return pf::Value(o.m_url); }, nullptr)
        .property("HTTPMethod", "NSString", [](const VkHttpOperation& o) { return pf::Value(o.m_method); }, nullptr);
}

// Names compare case-insensitively. Setting "content-type" after "Content-Type" replaces the value
// in place and keeps the first spelling and position; only a name not yet present is appended.
void VkHttpOperation::setHeader(const std::string& name, const std::string& value) {
    for (auto& [n, v] : m_headers) {
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            v = value;
            return;
        }
    }
    m_headers.emplace_back(name, value);
}

// Removes every header whose name matches case-insensitively, not just the first.
void VkHttpOperation::removeHeader(std::string_view name) {
    std::erase_if(m_headers, [&](const auto& h) {
        return h.first.size() == name.size() && std::equal(h.first.begin(), h.first.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

// Each header goes through setHeader, so a later header with a matching name overwrites an earlier
// one.
void VkHttpOperation::addHeaders(const pf::HttpHeaders& headers) {
    for (const auto& [n, v] : headers) setHeader(n, v);
}

void VkHttpOperation::addFile(const std::string& field, const std::string& path) { m_files.emplace_back(field, path); }

// Either block may be empty; runCompletions and runErrors skip an empty block of the kind they
// call.
void VkHttpOperation::addCompletionHandler(Completion completion, ErrorBlock error) {
    m_handlers.emplace_back(std::move(completion), std::move(error));
}

void VkHttpOperation::onDownloadProgressChanged(Progress progress) {
    if (progress) m_progress.push_back(std::move(progress));
}

void VkHttpOperation::cancel() {
    // The flag is what the engine's callbacks check before reporting anything, so it is set before
    // the task is told to stop. Clearing the blocks also releases whatever they capture.
    m_cancelled = true;
    if (m_task) m_task->cancel();
    m_handlers.clear();
    m_progress.clear();
}

std::shared_ptr<VkHttpOperation> VkHttpOperation::submitInQueue(VkHttpEngine& engine) {
    // shared_from_this needs the operation to be owned by a shared_ptr already, as
    // operationWithURLString makes it.
    auto self = std::static_pointer_cast<VkHttpOperation>(shared_from_this());
    engine.enqueueOperation(self, false);
    return self;
}

std::shared_ptr<VkHttpOperation> VkHttpOperation::uploadFiles(const pf::Dict& files) {
    // Keys are field names and values are file paths. The files are read only when the request is
    // built.
    for (const auto& [field, path] : files) addFile(field.str(), path.text());
    return std::static_pointer_cast<VkHttpOperation>(shared_from_this());
}

std::shared_ptr<VkHttpOperation> VkHttpOperation::succeed(Completion completion, ErrorBlock error) {
    addCompletionHandler(std::move(completion), std::move(error));
    return std::static_pointer_cast<VkHttpOperation>(shared_from_this());
}

void VkHttpOperation::operationFinished(const pf::HttpResponse& response, pf::Bytes body) {
    // The status and body are stored before any block runs, so blocks can read statusCode and
    // responseData. For example, 204 runs the completions, while 304 or 404 runs the error blocks
    // with that status as the code.
    setResult(response, std::move(body));
    if (response.statusCode >= 200 && response.statusCode < 300) {
        runCompletions();
        return;
    }
    runErrors(VkError::errorWithDomain(kErrorDomain, response.statusCode));
}

void VkHttpOperation::operationFailed(const pf::HttpResponse& response, std::shared_ptr<VkError> error) {
    // Only the response is recorded here; the body is left as it was.
    m_response = response;
    runErrors(error);
}

void VkHttpOperation::runCompletions() {
    // Set before any block runs, so every block sees isFinished. The cancelled flag is checked per
    // block, so a block that cancels stops the blocks after it.
    m_finished = true;
    const auto handlers = m_handlers;  // a block may add more or cancel
    for (const auto& [completion, error] : handlers)
        if (completion && !m_cancelled) completion(*this);
}

void VkHttpOperation::runErrors(const std::shared_ptr<VkError>& error) {
    m_finished = true;
    m_error = error;
    // Iterates over a copy for the same reason as runCompletions; the error is stored first so
    // blocks can also read it through error().
    const auto handlers = m_handlers;
    for (const auto& [completion, onError] : handlers)
        if (onError && !m_cancelled) onError(*this, error);
}

void VkHttpOperation::reportProgress(double fraction) {
    // Iterates over a copy so that a progress block may register another one while it runs.
    const auto progress = m_progress;
    for (const auto& p : progress) p(fraction);
}

// ----- VkHttpEngine -----

void VkHttpEngine::declareClass(pf::ClassBuilder<VkHttpEngine>&) {}

VkHttpEngine::VkHttpEngine(std::string hostName, pf::HttpHeaders customHeaders)
    : m_host(std::move(hostName)), m_customHeaders(std::move(customHeaders)) {}

std::shared_ptr<VkHttpOperation> VkHttpEngine::operationWithPath(std::string_view path, const pf::Dict& params,
                                                                 std::string_view method) {
    // Without a host the path is taken as the full address.
    if (m_host.empty()) return operationWithURLString(path, params, method);
    std::string url = m_host.find("://") == std::string::npos ? "http://" + m_host : m_host;
    if (!url.ends_with('/') && !path.starts_with('/')) url += '/';
    if (url.ends_with('/') && path.starts_with('/')) url.pop_back();
    url += path;
    return operationWithURLString(url, params, method);
}

std::shared_ptr<VkHttpOperation> VkHttpEngine::operationWithURLString(std::string_view url, const pf::Dict& params,
                                                                      std::string_view method) {
    auto op = m_factory ? m_factory() : std::make_shared<VkHttpOperation>();
    // A factory that returns null makes this return null.
    if (!op) return nullptr;
    op->m_url = std::string(url);
    op->m_method = std::string(method);
    // Upper-casing lets "get" or "Post" match the exact "GET" comparisons in requestFor and
    // enqueueOperation.
    std::transform(op->m_method.begin(), op->m_method.end(), op->m_method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The operation keeps its own shallow copy of the parameters.
    op->m_params = params.shallowCopy();
    return op;
}

pf::HttpRequest VkHttpEngine::requestFor(const VkHttpOperation& op) const {
    pf::HttpRequest request;
    request.method = op.httpMethod();
    request.url = op.url();
    // Only GET replies may be stored; for other methods storeReply has no effect.
    request.storeReply = op.storeReply && op.httpMethod() == "GET";
    request.timeout = op.timeout;
    request.timeoutWithoutData = op.timeoutWithoutData;
    // The engine's custom headers come first; the operation's own headers replace them further
    // down.
    request.headers = m_customHeaders;
    // These three methods carry the parameters in the address; every other method carries them in
    // the body.
    const bool queryInAddress = op.httpMethod() == "GET" || op.httpMethod() == "DELETE" || op.httpMethod() == "HEAD";
    if (queryInAddress) {
        // The query follows '?', or '&' when the address already has one: "h/x?a=1" with {b:"2"}
        // becomes "h/x?a=1&b=2".
        if (!op.params().empty())
            request.url += (request.url.find('?') == std::string::npos ? "?" : "&") + queryString(op.params());
    } else if (!op.files().empty()) {
        // With files the body is multipart: each parameter becomes a text part, each readable file
        // a binary part, and the closing delimiter comes last.
        const std::string boundary = makeBoundary();
        for (const auto& [key, value] : op.params()) {
            append(request.body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                                     quotedPartValue(key) + "\"\r\n\r\n" + value.text() + "\r\n");
        }
        for (const auto& [field, path] : op.files()) {
            const auto bytes = pf::FileUtil::readFile(path);
            // An unreadable file is skipped silently, and the request is still sent with the
            // remaining parts.
            if (!bytes) continue;
            append(request.body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                                     quotedPartValue(field) + "\"; filename=\"" +
                                     quotedPartValue(std::filesystem::path(path).filename().string()) +
                                     "\"\r\nContent-Type: application/octet-stream\r\n\r\n");
            request.body.insert(request.body.end(), bytes->begin(), bytes->end());
            append(request.body, "\r\n");
        }
        append(request.body, "--" + boundary + "--\r\n");
        // The header names the same boundary that delimits the parts above.
        request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    } else if (!op.params().empty()) {
        // Without files the parameters are sent as a URL-encoded form. With neither files nor
        // parameters the body stays empty and no Content-Type is added.
        append(request.body, queryString(op.params()));
        request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    }
    // Each operation header first removes any header with a matching name, compared
    // case-insensitively, so it overrides both the engine's custom headers and the generated
    // Content-Type.
    for (const auto& header : op.headers()) {
        const std::string& name = header.first;
        std::erase_if(request.headers, [&name](const auto& h) {
            return h.first.size() == name.size() &&
                   std::equal(h.first.begin(), h.first.end(), name.begin(), [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                   });
        });
        request.headers.push_back(header);
    }
    return request;
}

void VkHttpEngine::enqueueOperation(const std::shared_ptr<VkHttpOperation>& op, bool forceReload) {
    // A null operation is ignored, and an operation already cancelled is never sent.
    if (!op || op->isCancelled()) return;
    pf::HttpRequest request = requestFor(*op);
    // The sink is asked for on every send, so resending an operation gets a fresh one.
    request.bodySink = op->makeBodySink();
    // A forced reload or any non-GET always goes to the network; a plain GET may be answered from
    // the reply store while the network is unreachable.
    request.cacheOption = (forceReload || request.method != "GET") ? pf::CacheOption::AlwaysFetch
                                                                   : pf::CacheOption::StoredWhenUnreachable;
    {
        auto& r = running();
        std::lock_guard lock(r.mutex);
        // Entries whose operation is gone are dropped before the new one is added.
        std::erase_if(r.operations, [](const auto& e) { return e.operation.expired(); });
        // The entry is weak, so the registry does not keep the operation alive; the send callbacks
        // do.
        r.operations.push_back({op, this});
    }
    // A null centre means the platform's shared one.
    auto& centre = m_centre ? *m_centre : pf::HttpRequestCentre::shared();
    // The operation stays alive until its outcome is reported, as a queued operation does.
    op->m_task = centre.send(
        std::move(request),
        [op](const pf::HttpResponse& response, const pf::Bytes& body) {
            // Cancellation is checked again on delivery, because cancel may come after the request
            // was sent.
            if (!op->isCancelled()) op->operationFinished(response, body);
        },
        [op](const pf::HttpResponse& response, const pf::HttpError& error) {
            if (op->isCancelled()) return;
            // A transport failure becomes an error in the kit's domain whose code is the
            // platform's failure code, with the platform's text under "message".
            op->operationFailed(response, VkError::errorWithDomain(VkHttpOperation::kErrorDomain,
                                                                   static_cast<long long>(error.code),
                                                                   pf::Dict{{"message", pf::Value(error.message)}}));
        },
        [op](std::uint64_t received, std::uint64_t expected) {
            // When the total size is unknown (expected is 0) no progress is reported, which also
            // avoids dividing by zero.
            if (!op->isCancelled() && expected > 0)
                op->reportProgress(static_cast<double>(received) / static_cast<double>(expected));
        });
}

void VkHttpEngine::cancelOperationsContainingURLString(std::string_view text) {
    // Matches are gathered under the lock and cancelled after it is released, so cancel and
    // anything it releases run without holding the registry mutex.
    std::vector<std::shared_ptr<VkHttpOperation>> matches;
    {
        auto& r = running();
        std::lock_guard lock(r.mutex);
        std::erase_if(r.operations, [](const auto& e) { return e.operation.expired(); });
        // A plain substring match over every engine's operations, whatever engine sent them.
        for (const auto& e : r.operations)
            if (auto op = e.operation.lock(); op && op->url().find(text) != std::string::npos) matches.push_back(op);
    }
    for (const auto& op : matches) op->cancel();
}

void VkHttpEngine::cancelAllOperations() {
    std::vector<std::shared_ptr<VkHttpOperation>> mine;
    {
        auto& r = running();
        std::lock_guard lock(r.mutex);
        for (const auto& e : r.operations)
            if (e.engine == this)
                if (auto op = e.operation.lock()) mine.push_back(op);
        // This engine's entries leave the registry, along with any expired ones; other engines'
        // entries stay.
        std::erase_if(r.operations, [this](const auto& e) { return e.engine == this || e.operation.expired(); });
    }
    // Cancelled outside the lock, as in cancelOperationsContainingURLString.
    for (const auto& op : mine) op->cancel();
}

VkHttpEngine::~VkHttpEngine() {
    // Operations outlive their engine only as far as their own completion; the registry must
    // not keep an address that may be reused.
    auto& r = running();
    std::lock_guard lock(r.mutex);
    // The entries stay in the registry, so cancelling by address text still reaches these
    // operations.
    for (auto& e : r.operations)
        if (e.engine == this) e.engine = nullptr;
}

// Always the platform's shared loader, whatever engine it is asked through.
pf::ImageLoader& VkHttpEngine::imageLoader() const { return pf::ImageLoader::shared(); }

std::shared_ptr<VkHttpEngine> VkHttpEngine::defaultImageEngine() {
    auto& r = running();
    std::lock_guard lock(r.mutex);
    // Null until setDefaultImageEngine has been called.
    return r.imageEngine;
}

void VkHttpEngine::setDefaultImageEngine(std::shared_ptr<VkHttpEngine> engine) {
    auto& r = running();
    std::lock_guard lock(r.mutex);
    r.imageEngine = std::move(engine);
}

}  // namespace vk
