#pragma once
// The kit's request helper: operations made from a path, parameters (a dictionary or any
// model object, turned into a dictionary by its properties) and a method code, submitted with
// a force-reload rule; the shared image engine; and a helper aimed at the API server.
#include <memory>
#include <string>
#include <string_view>

#include "kit/core/VkHttpEngine.h"

namespace vk {

class RequestHelper : public VkHttpEngine {
    PF_OBJECT(RequestHelper, VkHttpEngine)
public:
    enum Method : int { GET = 1, POST = 2, PUT = 3, DELETE = 4 };

    // A new helper for the API server's base address with the header "x-client-identifier: iOS".
    static std::shared_ptr<RequestHelper> defaultSettings();
    // The one image engine: no host, no custom headers. Start-up makes it the default engine
    // of image views.
    static std::shared_ptr<RequestHelper> webImageEngine();

    RequestHelper() = default;
    RequestHelper(std::string hostName, pf::HttpHeaders customHeaders);
    ~RequestHelper() override;

    bool freezable = true;
    // Whether a submitted GET skips the reply store.
    bool forceReload = true;

    std::shared_ptr<VkHttpOperation> get(std::string_view path, const pf::Value& params = pf::Value());
    std::shared_ptr<VkHttpOperation> post(std::string_view path, const pf::Value& params);
    // Codes 1 GET, 2 POST, 3 PUT, 4 DELETE; any other code makes nothing. Parameters: nil, a
    // dictionary, or an object whose properties become the dictionary.
    std::shared_ptr<VkHttpOperation> request(std::string_view path, const pf::Value& params, int method);
    // Runs the operation: a GET with `forceReload`, anything else without. Null is ignored.
    RequestHelper& submit(const std::shared_ptr<VkHttpOperation>& operation);
    // Cancels, in every engine, the operations whose address contains the text.
    void cancelRequestWithString(std::string_view text) { cancelOperationsContainingURLString(text); }
    // "<link>+<new UUID>".
    static std::string generateAccessTokenWithObject(const pf::Dict& object);

    // Parameters as a dictionary: nil stays empty, a dictionary passes, an object gives its
    // properties by name.
    static pf::Dict parameterDictionary(const pf::Value& params);
};

}  // namespace vk
