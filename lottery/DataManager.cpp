/*
 * Implements the draw's two extra requests. Joining builds an ApiCall for the app's request road.
 * Its success callback shows the joined toast and then runs the caller's completion. The test
 * fetch reads its server base from the environment on every call and makes a one-worker HTTP
 * client on first use, keeping it in m_testClient. It maps a JSON object reply into an
 * EveryLotteryModel, and each of its outcomes goes to one of the two callbacks, if set.
 */
#include "lottery/DataManager.h"

#include <cstdlib>
#include <mutex>

#include "app/ApiRequest.h"
#include "app/ToastView.h"
#include "kit/core/NSData+VkJSONHelper.h"

namespace lottery {

void DataManager::declareClass(pf::ClassBuilder<DataManager>&) {}

std::shared_ptr<DataManager> DataManager::shareDataManager() {
    static std::once_flag once;
    static std::shared_ptr<DataManager> instance;
    // The constructor is private, so the pointer is built from new; call_once makes concurrent
    // first calls create only one instance.
    std::call_once(once, [] { instance = std::shared_ptr<DataManager>(new DataManager()); });
    return instance;
}

DataManager::~DataManager() = default;

void DataManager::applyWithToken(const pf::Value& token, const pf::Value& lotteryID, std::function<void()> completion) {
    app::ApiCall call;
    // The token and the lottery id fill the two %@ placeholders in that order.
    call.path = app::formatApiPath("/lottery.php?action=joinlottery&token=%@&lottery_id=%@", {token, lotteryID});
    // The completion lives only in the success closure, so no failure path can run it.
    call.succeeded = [completion = std::move(completion)](const pf::Bytes&) {
        app::ToastView::showMessage(pf::Value(kJoinedText));
        if (completion) completion();
    };
    app::sendApiRequest(std::move(call));
}

void DataManager::lotteryBlock(std::function<void(const std::shared_ptr<EveryLotteryModel>&)> success,
                               std::function<void(const pf::HttpError&)> failure) {
    const char* base = std::getenv(kTestServerVariable);
    // A variable set to an empty value counts as unset.
    if (!base || !*base) {
        if (failure) failure(pf::HttpError{pf::HttpError::Code::BadAddress, "no test API server is set"});
        return;
    }
    // Later calls reuse this client, so the worker count is fixed by the first call.
    if (!m_testClient) {
        pf::HttpRequestCentre::Config config;
        config.workers = 1;
        m_testClient = std::make_unique<pf::HttpRequestCentre>(config);
    }
    pf::HttpRequest request;
    request.url = std::string(base) + "/lottery.php?action=getlottery";
    request.method = "POST";
    request.storeReply = false;
    m_testClient->send(
        std::move(request),
        [success, failure](const pf::HttpResponse& response, const pf::Bytes& body) {
            const pf::Value json = vk::JSONValue(body);
            // A status of 400 or above, or a body that is not a JSON object, gives the same
            // generic failure even if the body parsed.
            if (response.statusCode >= 400 || !json.isDict()) {
                if (failure) failure(pf::HttpError{pf::HttpError::Code::Unknown, "the reply is no draw"});
                return;
            }
            // A plain key-value fill: "description" goes to the condition, unknown keys are dropped.
            auto draw = pf::make<EveryLotteryModel>();
            draw->fillFromDictionary(json.dict());
            if (success) success(draw);
        },
        [failure](const pf::HttpResponse&, const pf::HttpError& error) {
            // Transport errors reach the caller unchanged.
            if (failure) failure(error);
        });
}

}  // namespace lottery
