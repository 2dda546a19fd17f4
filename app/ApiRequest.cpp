#include "app/ApiRequest.h"

#include <cstdio>
#include <utility>

#include "app/ToastView.h"
#include "app/Utility.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/core/NSString+VkJSONHelper.h"
#include "kit/core/VkPerformance.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/ui/ProgressOverlay.h"

namespace app {

namespace {

pf::HttpRequestCentre* g_centre = nullptr;
double g_timeout = pf::HttpRequestCentre::kDefaultTimeout;
double g_uploadTimeout = pf::HttpRequestCentre::kUploadTimeout;

// The endpoints whose requests change something on the server, or start a session (login,
// guest creation): they always fetch, and their replies are never stored.
constexpr std::pair<std::string_view, std::string_view> kWritingRequests[] = {
    {"/user.php", "login"},
    {"/user.php", "createguest"},
    {"/user.php", "register"},
    {"/user.php", "resetpwd"},
    {"/user.php", "modifypwd"},
    {"/user.php", "modifyinfo"},
    {"/user.php", "modifynickname"},
    {"/user.php", "withdraw"},
    {"/user.php", "setheadpic"},
    {"/user.php", "doshare"},
    {"/user.php", "playgame"},
    {"/sms.php", "auth"},
    {"/task.php", "ClaimTask"},
    {"/task.php", "SubmitTask"},
    {"/task.php", "SendChat"},
    {"/task.php", "UploadTaskPic"},
    {"/task.php", "dotask"},
    {"/lottery.php", "joinlottery"},
    {"/goods.php", "exchange"},
};

struct SplitPath {
    std::string_view endpoint;
    std::vector<std::pair<std::string_view, std::string_view>> query;  // raw, not decoded
};

SplitPath splitPath(std::string_view path) {
    SplitPath out;
    const auto q = path.find('?');
    out.endpoint = path.substr(0, q);
    if (q == std::string_view::npos) return out;
    std::string_view rest = path.substr(q + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        out.query.emplace_back(pair.substr(0, eq), eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return out;
}

std::string placeholderText(const pf::Value& value, char conversion) {
    if (value.isNil()) return "(null)";
    char buffer[64];
    switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
        if (value.isString() || value.isNumber()) {
            std::snprintf(buffer, sizeof buffer, "%lld", value.integerValue());
            return buffer;
        }
        return value.text();
    case 'f':
        std::snprintf(buffer, sizeof buffer, "%f", value.doubleValue());
        return buffer;
    default:
        if (value.isNull()) return "<null>";
        return value.text();
    }
}

// What the handler of the reply being handed on said about it.
struct ReplyVerdict {
    bool refused = false;
};
ReplyVerdict* g_verdict = nullptr;  // main thread only

// Whether the reply is a JSON object with a non-empty `err_des` text (what the reply check shows).
bool carriesErrorText(const pf::Value& reply) {
    const pf::Value text = reply.isDict() ? reply["err_des"] : pf::Value();
    return text.isString() && !text.textView().empty();
}

bool isKeepable(const pf::Bytes& body, const pf::Value& reply) {
    return !body.empty() && body.size() <= pf::ReplyStore::kMaxReplyBytes && reply.isDict() && !carriesErrorText(reply);
}

// Sends through the road's centre with the request's time-out kept on the main run loop's clock
// as well: whichever ends first, the transport's own wait or this timer, ends the request as
// timed out. So the road's time-outs move with the loop's clock (the manual clock in tests)
// and not only with real time. Both count from when a worker sends the request: one that waits
// for a free worker is not timed out, and is never failed before it was sent. The timer looks
// first one time-out after the hand-over (the earliest it can end) and moves on to the send
// time plus the time-out while that is still ahead.
std::shared_ptr<pf::HttpTask> sendWithTimeout(pf::HttpRequest request, pf::HttpFinished finished,
                                              pf::HttpFailed failed) {
    const double timeout = request.timeout;
    auto timer = std::make_shared<std::shared_ptr<pf::Timer>>();
    auto stopTimer = [timer] {
        if (*timer) (*timer)->invalidate();
    };
    auto task = apiRequestCentre().send(
        std::move(request),
        [stopTimer, finished](const pf::HttpResponse& response, const pf::Bytes& body) {
            stopTimer();
            finished(response, body);
        },
        [stopTimer, failed](const pf::HttpResponse& response, const pf::HttpError& error) {
            stopTimer();
            failed(response, error);
        });
    // Repeating only so that it can move its own next firing; it ends itself.
    *timer = pf::Timer::create(timeout, true, [task, failed, timeout](pf::Timer& self) {
        if (task->isCancelled()) {
            self.invalidate();
            return;
        }
        const double now = pf::RunLoop::main().now();
        const std::optional<double> sentAt = task->sentAt();
        if (!sentAt || *sentAt + timeout > now) {
            // Still waiting for a worker, it cannot time out sooner than a whole time-out from now.
            self.setFireDate(sentAt ? *sentAt + timeout : now + timeout);
            return;
        }
        self.invalidate();
        task->cancel();  // neither block of the centre runs any more
        failed(pf::HttpResponse{}, pf::HttpError{pf::HttpError::Code::TimedOut, "the request timed out"});
    });
    pf::RunLoop::main().addTimer(*timer, pf::RunLoopMode::Common);
    return task;
}

void hideOverlays(const std::weak_ptr<pf::UIView>& weakView) {
    if (auto view = weakView.lock()) pf::ProgressOverlay::hideAllForView(view.get(), true);
}

}  // namespace

ApiArg rawQuery(std::string fragment) {
    ApiArg arg(std::move(fragment));
    arg.raw = true;
    return arg;
}

std::string apiQueryComponent(const pf::Value& value) { return pf::Url::escapeQueryComponent(placeholderText(value, '@')); }

std::string formatApiPath(std::string_view format, const std::vector<ApiArg>& args) {
    std::string out;
    out.reserve(format.size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Length modifiers and widths before the conversion character.
        std::size_t j = i + 1;
        while (j < format.size() && std::string_view("lzhqjt0123456789.-+ #").find(format[j]) != std::string_view::npos) ++j;
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        const char conversion = format[j];
        const ApiArg arg = next < args.size() ? args[next] : ApiArg();
        ++next;
        if (arg.raw) out += arg.value.text();
        else out += pf::Url::escapeQueryComponent(placeholderText(arg.value, conversion));
        i = j;
    }
    return out;
}

std::string apiBaseAddress() { return vk::VkPerformance::getHttpUrl(); }

std::string apiAddress(std::string_view path) { return apiBaseAddress() + std::string(path); }

bool isWritingRequest(std::string_view path) {
    const SplitPath split = splitPath(path);
    for (const auto& [key, value] : split.query) {
        if (key != "action") continue;
        for (const auto& [endpoint, action] : kWritingRequests)
            if (endpoint == split.endpoint && action == value) return true;
        return false;
    }
    return false;
}

bool carriesPassword(std::string_view path) {
    for (const auto& [key, value] : splitPath(path).query)
        if (key == "pwd") return true;
    return false;
}

void setApiRequestCentre(pf::HttpRequestCentre* centre) { g_centre = centre; }

void setApiRequestTimeout(double seconds) { g_timeout = seconds; }

void setApiUploadTimeout(double seconds) { g_uploadTimeout = seconds; }

std::shared_ptr<pf::HttpTask> sendApiUpload(const std::string& address, pf::Bytes body, pf::HttpHeaders headers,
                                            pf::HttpFinished finished, pf::HttpFailed failed) {
    pf::HttpRequest request = pf::HttpRequestCentre::uploadRequest(address, std::move(body), std::move(headers));
    request.timeout = g_uploadTimeout;
    return sendWithTimeout(std::move(request), std::move(finished), std::move(failed));
}

pf::HttpRequestCentre& apiRequestCentre() { return g_centre ? *g_centre : pf::HttpRequestCentre::shared(); }

std::shared_ptr<pf::HttpTask> sendApiRequest(ApiCall call) {
    const bool writing = isWritingRequest(call.path);
    pf::HttpRequest request;
    request.url = apiAddress(call.path);
    request.cacheOption = pf::cacheOptionFromInt(writing ? 0 : call.cacheOption);
    request.storeReply = !writing && !carriesPassword(call.path);
    request.storeWhenKept = true;
    request.timeout = g_timeout;
    request.idempotent = !writing;
    if (auto view = call.overlayView.lock()) pf::ProgressOverlay::showAddedTo(view.get(), true);

    pf::HttpRequestCentre* centre = &apiRequestCentre();
    auto shared = std::make_shared<ApiCall>(std::move(call));
    auto finished = [shared, centre](const pf::HttpResponse& response, const pf::Bytes& body) {
        hideOverlays(shared->overlayView);
        if (shared->arrived) shared->arrived(response, body);
        // Read once: every test below and the handler use this reading.
        const pf::Value json = body.empty() ? pf::Value() : pf::json::parse(body);
        if (response.statusCode >= 400 && !carriesErrorText(json)) {
            // An error status without the server's error text (an error page, an empty body) is
            // a failure, never a success.
            if (!shared->silentFailure) ToastView::showMessage(kRequestFailedText);
            if (shared->failed) shared->failed();
            return;
        }
        if (shared->checkReply && !Utility::checkoutDataIsok(json)) return;
        if (isWritingRequest(shared->path) && !json.isDict()) {
            // A request that changed something answers with a JSON object; anything else
            // (garbage, an empty body, an array) is no confirmation, so it is not reported as
            // a success: the password, the code sent, the claim are all unconfirmed.
            if (!shared->silentFailure) ToastView::showMessage(kRequestFailedText);
            if (shared->failed) shared->failed();
            return;
        }
        if (!shared->succeeded) return;
        ReplyVerdict verdict;
        ReplyVerdict* outer = std::exchange(g_verdict, &verdict);
        shared->succeeded(ApiReply{body, json});
        g_verdict = outer;
        if (!verdict.refused && isKeepable(body, json)) centre->keepReply(response, body);
    };
    auto failed = [shared](const pf::HttpResponse&, const pf::HttpError&) {
        if (!shared->silentFailure) ToastView::showMessage(kRequestFailedText);
        hideOverlays(shared->overlayView);
        if (shared->failed) shared->failed();
    };
    return sendWithTimeout(std::move(request), std::move(finished), std::move(failed));
}

void refuseReply() {
    if (g_verdict) g_verdict->refused = true;
}

bool isReplyObject(const pf::Bytes& body) { return pf::json::parse(body).isDict(); }

bool isKeepableReply(const pf::Bytes& body) {
    if (body.empty() || body.size() > pf::ReplyStore::kMaxReplyBytes) return false;
    return isKeepable(body, pf::json::parse(body));
}

std::optional<pf::Array> ApiReply::records(std::string_view key, const pf::Class& cls) const {
    pf::Value list = json.isDict() ? json[key] : pf::Value();
    // The mapping reads a text there as JSON, so a list sent as the text of an array is that array.
    if (list.isString()) list = vk::JSONValue(list.textView());
    if (!list.isArray()) return std::nullopt;
    const pf::Value records = vk::objectsForModelClass(&cls, list);
    return records.isArray() ? records.array() : pf::Array();
}

std::optional<pf::Array> ApiReply::list(std::string_view key, const pf::Class& cls, ListShape shape) const {
    if (!json.isDict()) return std::nullopt;
    if (json[key].isNone()) return pf::Array();
    auto parser = vk::VkJSONParser::objectWithKey(pf::Value(std::string(key)), &cls);
    vk::parseJSONToObjectWithParsers(json, {parser});
    const pf::Value& mapped = parser->result();
    if (mapped.isArray()) return mapped.array();
    if (shape == ListShape::ArrayOrObject && mapped.isObject()) {
        pf::Array one;
        one.push(mapped);
        return one;
    }
    return pf::Array();
}

std::function<void(const pf::Bytes&)> expectUserRecord(
    bool requireToken, std::function<void(const std::shared_ptr<CreateguestMolde>&)> handler) {
    return [requireToken, handler = std::move(handler)](const pf::Bytes& reply) {
        auto record = Utility::userRecordFromReply(reply, requireToken);
        if (!record) {
            refuseReply();
            ToastView::showMessage(kRequestFailedText);
            return;
        }
        if (handler) handler(record);
    };
}

}  // namespace app
