#pragma once
// The draw's requests that are not the screen's own: joining the draw, and a test request to a
// second API server that nothing calls.
//
// Joining goes along the request road without a progress overlay; a reply that passes the
// reply check shows "报名成功" and runs the completion (the screen loads the draw again). An
// error text gets only the check's toast, a transport failure "请求异常"; neither runs it.
//
// The test request is a POST to "/lottery.php?action=getlottery" on the test API server through
// a client of its own. Its address is a setting (the environment variable
// LOTTERY_TEST_API_BASE_URL) with no default: without it the request fails at once.
#include <functional>
#include <memory>
#include <string>

#include "lottery/LotteryRecords.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/runtime/Object.h"

namespace lottery {

class DataManager : public pf::Object {
    PF_OBJECT(DataManager, pf::Object)
public:
    // The one instance, created once (thread-safe); there is no other way to make one.
    static std::shared_ptr<DataManager> shareDataManager();
    ~DataManager() override;

    // applyWithToken:withLotteryID::
    void applyWithToken(const pf::Value& token, const pf::Value& lotteryID, std::function<void()> completion);

    // lotteryBlock:withErrorBlock:
    void lotteryBlock(std::function<void(const std::shared_ptr<EveryLotteryModel>&)> success,
                      std::function<void(const pf::HttpError&)> failure);

    static constexpr const char* kJoinedText = "报名成功";
    static constexpr const char* kTestServerVariable = "LOTTERY_TEST_API_BASE_URL";

private:
    DataManager() = default;
    std::unique_ptr<pf::HttpRequestCentre> m_testClient;
};

}  // namespace lottery
