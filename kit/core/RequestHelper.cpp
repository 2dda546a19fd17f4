/*
 * Builds HTTP operations on top of VkHttpEngine. get and post pass a method code to request, which
 * maps the code to a method name and turns the parameters into a dictionary through
 * parameterDictionary before asking the engine for an operation. submit then enqueues that
 * operation, applying forceReload only to GETs. defaultSettings makes a fresh helper for the API
 * server on each call, while webImageEngine answers one helper shared by the whole process.
 * declareClass exposes both flags as BOOL properties.
 */
#include "kit/core/RequestHelper.h"

#include "kit/core/NSObject+VkJSONHelper.h"
#include "kit/core/VkCommon.h"
#include "kit/core/VkDebugLog.h"
#include "kit/core/VkPerformance.h"

namespace vk {

void RequestHelper::declareClass(pf::ClassBuilder<RequestHelper>& c) {
    c.property("freezable", "BOOL", [](const RequestHelper& h) { return pf::Value(h.freezable); },
               [](RequestHelper& h, const pf::Value& v) { h.freezable = v.boolValue(); })
        .property("forceReload", "BOOL", [](const RequestHelper& h) { return pf::Value(h.forceReload); },
                  [](RequestHelper& h, const pf::Value& v) { h.forceReload = v.boolValue(); });
}

RequestHelper::RequestHelper(std::string hostName, pf::HttpHeaders customHeaders)
    : VkHttpEngine(std::move(hostName), std::move(customHeaders)) {}

RequestHelper::~RequestHelper() { VK_DEBUG_LOG(""); }

std::shared_ptr<RequestHelper> RequestHelper::defaultSettings() {
    return std::make_shared<RequestHelper>(VkPerformance::getHttpUrl(),
                                           pf::HttpHeaders{{"x-client-identifier", "iOS"}});
}

std::shared_ptr<RequestHelper> RequestHelper::webImageEngine() {
    // Allocated once and never freed, so every call answers the same engine and it is never
    // destroyed during static teardown.
    static auto* engine = new std::shared_ptr<RequestHelper>(std::make_shared<RequestHelper>());
    return *engine;
}

pf::Dict RequestHelper::parameterDictionary(const pf::Value& params) {
    if (params.isDict()) return params.dict();
    // An object gives its properties by name; a value that is neither a dictionary nor an object
    // falls through to an empty dictionary.
    if (auto object = params.object()) return VkJSONDictionary(*object);
    return pf::Dict();
}

std::shared_ptr<VkHttpOperation> RequestHelper::get(std::string_view path, const pf::Value& params) {
    return request(path, params, GET);
}

std::shared_ptr<VkHttpOperation> RequestHelper::post(std::string_view path, const pf::Value& params) {
    return request(path, params, POST);
}

std::shared_ptr<VkHttpOperation> RequestHelper::request(std::string_view path, const pf::Value& params, int method) {
    const char* name = nullptr;
    switch (method) {
    case GET: name = "GET"; break;
    case POST: name = "POST"; break;
    case PUT: name = "PUT"; break;
    case DELETE: name = "DELETE"; break;
    // An unknown code builds nothing, and submit ignores the null, so request(path, params, 7)
    // followed by submit does nothing.
    default: return nullptr;
    }
    return operationWithPath(path, parameterDictionary(params), name);
}

RequestHelper& RequestHelper::submit(const std::shared_ptr<VkHttpOperation>& operation) {
    // Only a GET takes forceReload (true by default, so the reply store is skipped); POST, PUT and
    // DELETE always pass false.
    if (operation) enqueueOperation(operation, operation->httpMethod() == "GET" ? forceReload : false);
    return *this;
}

std::string RequestHelper::generateAccessTokenWithObject(const pf::Dict& object) {
    // For a "link" of "abc" this yields "abc+" followed by a fresh UUID, so each call gives a
    // different text.
    return object.get("link").text() + "+" + VkCommon::UUID();
}

}  // namespace vk
