// The request road through the real request centre and the fake API server: escaping, cache
// options, writing and password-carrying requests, failures and HTTP error statuses.
#include <filesystem>

#include "platform/ui/ProgressOverlay.h"
#include "tests/app/AppFixture.h"

namespace apptest {
namespace {

class RequestRoadTest : public AppTest {
protected:
    struct Outcome {
        bool arrived = false;
        bool succeeded = false;
        bool failed = false;
        std::string body;
    };
    std::shared_ptr<Outcome> send(const std::string& path, int cacheOption, bool overlay = false) {
        auto outcome = std::make_shared<Outcome>();
        app::ApiCall call;
        call.path = path;
        call.cacheOption = cacheOption;
        if (overlay) call.overlayView = screen;
        call.arrived = [outcome](const pf::HttpResponse&, const pf::Bytes&) { outcome->arrived = true; };
        call.succeeded = [outcome](const pf::Bytes& b) {
            outcome->succeeded = true;
            outcome->body.assign(b.begin(), b.end());
        };
        call.failed = [outcome] { outcome->failed = true; };
        app::sendApiRequest(std::move(call));
        return outcome;
    }
    bool settle(const std::shared_ptr<Outcome>& o) {
        return waitUntil([&] { return o->arrived || o->failed; });
    }
    std::size_t storedFiles() {
        std::size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(sandboxRoot() + "/RequestStore", ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file()) ++n;
        return n;
    }
    std::shared_ptr<pf::UIView> screen = pf::make<pf::UIView>(pf::CGRect{0, 0, 375, 667});
};

TEST_F(RequestRoadTest, EveryValueArrivesAsTheTextThatWasGiven) {
    const std::string nickname = "a&b=c+d 小明%";
    const std::string path = app::formatApiPath("/user.php?action=modifynickname&nickname=%@&token=%@",
                                                {nickname, std::string("tok")});
    EXPECT_EQ("/user.php?action=modifynickname&nickname=a%26b%3Dc%2Bd%20%E5%B0%8F%E6%98%8E%25&token=tok", path);
    auto outcome = send(path, 5);
    ASSERT_TRUE(settle(outcome));
    auto requests = server.requests("/user.php", "modifynickname");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(nickname, requests[0].queryValue("nickname"));
    EXPECT_EQ("tok", requests[0].queryValue("token"));
    EXPECT_EQ(3u, requests[0].query.size());  // nothing split off the value
    EXPECT_EQ("/user.php?action=modifynickname&nickname=a%26b%3Dc%2Bd%20%E5%B0%8F%E6%98%8E%25&token=tok",
              requests[0].target);
}

TEST_F(RequestRoadTest, FormatPlaceholders) {
    EXPECT_EQ("/x?a=7&b=3&c=1.500000&d=%25&e=%28null%29",
              app::formatApiPath("/x?a=%d&b=%zd&c=%f&d=%@&e=%@", {7, 3L, 1.5, "%"}));
    EXPECT_EQ("/goods.php?action=getgoodslist&next=30&previous=2&zone=1&type=%E5%A5%B3",
              app::formatApiPath("/goods.php?action=getgoodslist&next=30&previous=%d&%@",
                                 {2, app::rawQuery("zone=1&type=" + app::apiQueryComponent("女"))}));
    EXPECT_EQ("100%", app::formatApiPath("100%%", {}));
}

TEST_F(RequestRoadTest, OptionFiveAnswersFromTheStoreWhenTheServerIsDown) {
    const std::string path = "/task.php?action=GetTaskTypeList";
    auto first = send(path, 5);
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(first->succeeded);
    // The reply store is the owner's alone.
    ASSERT_EQ(1u, storedFiles());
    EXPECT_EQ(std::filesystem::perms::none,
              std::filesystem::status(sandboxRoot() + "/RequestStore").permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all));
    for (auto it = std::filesystem::recursive_directory_iterator(sandboxRoot() + "/RequestStore");
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto perms = it->status().permissions();
        EXPECT_EQ(std::filesystem::perms::none, perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all))
            << it->path();
    }
    server.stop();
    auto second = send(path, 5);
    ASSERT_TRUE(settle(second));
    EXPECT_TRUE(second->succeeded);
    EXPECT_EQ(first->body, second->body);
    EXPECT_EQ("", app::ToastView::lastText());

    auto zero = send(path, 0, true);
    EXPECT_TRUE(pf::ProgressOverlay::overlayForView(screen.get()));
    ASSERT_TRUE(settle(zero));
    EXPECT_TRUE(zero->failed);
    EXPECT_FALSE(zero->succeeded);
    EXPECT_EQ("请求异常", app::ToastView::lastText());
    advance(0.5);
    EXPECT_FALSE(pf::ProgressOverlay::overlayForView(screen.get()) &&
                 pf::ProgressOverlay::overlayForView(screen.get())->isShowing());
}

TEST_F(RequestRoadTest, WritingRequestsAlwaysFetchAndPasswordRepliesNeverReachTheDisk) {
    EXPECT_TRUE(app::isWritingRequest("/user.php?action=doshare&token=x"));
    EXPECT_TRUE(app::isWritingRequest("/goods.php?action=exchange&goodsid=1&token=x"));
    EXPECT_TRUE(app::isWritingRequest("/sms.php?action=auth&mobile=1"));
    EXPECT_FALSE(app::isWritingRequest("/user.php?action=getself&token=x"));
    EXPECT_FALSE(app::isWritingRequest("/goods.php?action=getgoods&goodsid=1"));
    EXPECT_TRUE(app::carriesPassword("/user.php?action=login&mobile=1&pwd=AB&devicetoken=d&platform=ios"));

    const std::string share = "/user.php?action=doshare&token=tok";
    auto first = send(share, 5);
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(first->succeeded);
    const std::string login = app::formatApiPath("/user.php?action=login&mobile=%@&pwd=%@&devicetoken=%@&platform=ios",
                                                 {"13800138000", "E10ADC3949BA59ABBE56E057F20F883E", "dev"});
    auto logged = send(login, 5);
    ASSERT_TRUE(settle(logged));
    ASSERT_TRUE(logged->succeeded);
    EXPECT_EQ(0u, storedFiles());

    server.stop();
    auto again = send(share, 5);
    ASSERT_TRUE(settle(again));
    EXPECT_FALSE(again->succeeded);  // no stored reply stands in for a credit
    EXPECT_TRUE(again->failed);
}

TEST_F(RequestRoadTest, ErrorStatusWithoutErrDesIsAFailureAndWithErrDesShowsIt) {
    server.setReply("/user.php", "getself", "<html>Internal error</html>", 500, "text/html");
    auto plain = send("/user.php?action=getself&token=t", 5);
    ASSERT_TRUE(settle(plain));
    EXPECT_TRUE(plain->failed);
    EXPECT_FALSE(plain->succeeded);
    EXPECT_EQ("请求异常", app::ToastView::lastText());

    app::ToastView::reset();
    server.setReply("/user.php", "getself", R"({"err_des":"%E8%AF%B7%E5%85%88%E7%99%BB%E5%BD%95"})", 403);
    auto described = send("/user.php?action=getself&token=t", 5);
    ASSERT_TRUE(settle(described));
    EXPECT_FALSE(described->failed);
    EXPECT_FALSE(described->succeeded);
    EXPECT_EQ("请先登录", app::ToastView::lastText());

    app::ToastView::reset();
    server.setReply("/user.php", "getself", R"({"err_des":"余额不足"})", 200);
    auto refused = send("/user.php?action=getself&token=t", 5);
    ASSERT_TRUE(settle(refused));
    EXPECT_FALSE(refused->succeeded);
    EXPECT_EQ("余额不足", app::ToastView::lastText());
}

TEST_F(RequestRoadTest, GarbageAndDroppedConnectionsNeverCrash) {
    server.setFault("/user.php", "getself", testsupport::Fault::garbage(), 1);
    auto garbage = send("/user.php?action=getself&token=t", 5);
    ASSERT_TRUE(settle(garbage));
    server.setFault("/user.php", "getself", testsupport::Fault::drop(), 1);
    auto dropped = send("/user.php?action=getself&token=t", 0);
    ASSERT_TRUE(settle(dropped));
    EXPECT_TRUE(dropped->failed || dropped->arrived);
}

TEST_F(RequestRoadTest, UserRecordHandlerRefusesAReplyWithoutARecord) {
    int handled = 0;
    auto handler = app::expectUserRecord(true, [&](const std::shared_ptr<app::CreateguestMolde>&) { ++handled; });
    handler(bytesOf(R"({"result":"ok"})"));
    EXPECT_EQ(0, handled);
    EXPECT_EQ("请求异常", app::ToastView::lastText());
    handler(bytesOf(R"({"id":1,"token":"t"})"));
    EXPECT_EQ(1, handled);
}

}  // namespace
}  // namespace apptest
