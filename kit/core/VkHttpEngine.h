#pragma once
// The kit's operation-based HTTP engine over the platform's request centre. An engine has an
// optional host that relative paths are joined to and custom headers sent with every request;
// it makes operations (of a class that subclasses may choose), runs them and reports each
// operation's outcome to the blocks registered with it, on the main queue. A reply whose
// status is not 2xx is an error. Operations can be cancelled one by one or, across every
// engine, by a text their address contains.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/core/VkError.h"
#include "platform/net/HttpTypes.h"
#include "platform/runtime/Object.h"

namespace pf {
class HttpRequestCentre;
class HttpTask;
class ImageLoader;
}  // namespace pf

namespace vk {

class VkHttpEngine;

class VkHttpOperation : public pf::Object {
    PF_OBJECT(VkHttpOperation, pf::Object)
public:
    // Error domain of replies with a non-2xx status (the code is the status) and of transport
    // failures (the code is the platform's failure code).
    static constexpr const char* kErrorDomain = "VkHttpEngine";

    using Completion = std::function<void(VkHttpOperation& operation)>;
    using ErrorBlock = std::function<void(VkHttpOperation& operation, const std::shared_ptr<VkError>& error)>;
    using Progress = std::function<void(double fraction)>;

    VkHttpOperation() = default;

    // ----- the request -----
    const std::string& url() const { return m_url; }
    const std::string& httpMethod() const { return m_method; }
    const pf::Dict& params() const { return m_params; }
    const pf::HttpHeaders& headers() const { return m_headers; }
    void setHeader(const std::string& name, const std::string& value);
    void addHeaders(const pf::HttpHeaders& headers);
    void removeHeader(std::string_view name);
    // A file part of the request body (multipart form), under the field name.
    void addFile(const std::string& field, const std::string& path);
    const std::vector<std::pair<std::string, std::string>>& files() const { return m_files; }
    // Downloads are not worth keeping in the reply store.
    bool storeReply = true;
    // Seconds the exchange may take; with `timeoutWithoutData`, seconds it may go without any
    // bytes arriving (downloads, whose whole transfer may take far longer on a slow link).
    double timeout = 30.0;
    bool timeoutWithoutData = false;

    // ----- the outcome -----
    void addCompletionHandler(Completion completion, ErrorBlock error);
    void onDownloadProgressChanged(Progress progress);
    int statusCode() const { return m_response.statusCode; }
    const pf::HttpResponse& response() const { return m_response; }
    const pf::Bytes& responseData() const { return m_body; }
    std::string responseString() const { return std::string(m_body.begin(), m_body.end()); }
    const std::shared_ptr<VkError>& error() const { return m_error; }
    bool isFinished() const { return m_finished; }
    bool isCancelled() const { return m_cancelled; }
    // Drops the request; no block runs afterwards.
    virtual void cancel();

    // ----- the kit's chaining additions -----
    // Runs the operation on the engine, never forcing a reload.
    virtual std::shared_ptr<VkHttpOperation> submitInQueue(VkHttpEngine& engine);
    // Each pair (field name, file path) becomes a file part of the body.
    std::shared_ptr<VkHttpOperation> uploadFiles(const pf::Dict& files);
    virtual std::shared_ptr<VkHttpOperation> succeed(Completion completion, ErrorBlock error);

protected:
    friend class VkHttpEngine;
    // Where the reply's body goes as it arrives, asked each time the operation is sent; none
    // (the default): the body is handed over whole.
    virtual std::shared_ptr<pf::HttpBodySink> makeBodySink() { return nullptr; }
    // Called by the engine on the main queue. The default runs the registered blocks.
    virtual void operationFinished(const pf::HttpResponse& response, pf::Bytes body);
    virtual void operationFailed(const pf::HttpResponse& response, std::shared_ptr<VkError> error);
    void runCompletions();
    void runErrors(const std::shared_ptr<VkError>& error);
    void reportProgress(double fraction);
    void setResult(pf::HttpResponse response, pf::Bytes body) {
        m_response = std::move(response);
        m_body = std::move(body);
    }

private:
    std::string m_url;
    std::string m_method = "GET";
    pf::Dict m_params;
    pf::HttpHeaders m_headers;
    std::vector<std::pair<std::string, std::string>> m_files;
    std::vector<std::pair<Completion, ErrorBlock>> m_handlers;
    std::vector<Progress> m_progress;
    pf::HttpResponse m_response;
    pf::Bytes m_body;
    std::shared_ptr<VkError> m_error;
    bool m_finished = false;
    bool m_cancelled = false;
    std::shared_ptr<pf::HttpTask> m_task;
};

class VkHttpEngine : public pf::Object {
    PF_OBJECT(VkHttpEngine, pf::Object)
public:
    using OperationFactory = std::function<std::shared_ptr<VkHttpOperation>()>;

    VkHttpEngine() = default;
    VkHttpEngine(std::string hostName, pf::HttpHeaders customHeaders);
    ~VkHttpEngine() override;

    const std::string& hostName() const { return m_host; }
    const pf::HttpHeaders& customHeaders() const { return m_customHeaders; }
    // Every operation this engine makes from now on comes from the factory.
    void registerOperationSubclass(OperationFactory factory) { m_factory = std::move(factory); }
    // Requests go through this centre (null: the shared one).
    void setCentre(pf::HttpRequestCentre* centre) { m_centre = centre; }

    // An operation for a path joined to the host ("host/path"; "http://" is added to a host
    // without a scheme), or the path itself without a host.
    std::shared_ptr<VkHttpOperation> operationWithPath(std::string_view path, const pf::Dict& params = pf::Dict(),
                                                       std::string_view method = "GET");
    std::shared_ptr<VkHttpOperation> operationWithURLString(std::string_view url, const pf::Dict& params = pf::Dict(),
                                                            std::string_view method = "GET");
    // Runs the operation. A GET without forced reload may be answered from the reply store
    // while the network is unreachable; with forced reload it always goes to the network.
    virtual void enqueueOperation(const std::shared_ptr<VkHttpOperation>& operation, bool forceReload = false);
    // Cancels, in every engine, the operations whose address contains the text.
    static void cancelOperationsContainingURLString(std::string_view text);
    // Cancels every operation this engine runs.
    void cancelAllOperations();

    // Pictures for image views come through the platform's image loader.
    pf::ImageLoader& imageLoader() const;
    // The engine image views load remote pictures through (set at start-up).
    static std::shared_ptr<VkHttpEngine> defaultImageEngine();
    static void setDefaultImageEngine(std::shared_ptr<VkHttpEngine> engine);

    // The request an operation is sent as (exposed for tests).
    pf::HttpRequest requestFor(const VkHttpOperation& operation) const;

private:
    std::string m_host;
    pf::HttpHeaders m_customHeaders;
    OperationFactory m_factory;
    pf::HttpRequestCentre* m_centre = nullptr;
};

}  // namespace vk
