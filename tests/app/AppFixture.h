#pragma once
// The fixture of the application's tests: the UI harness (manual clock, window, touch driver),
// a sandbox folder of its own, a fresh user-defaults store and keychain file, fake outside
// services, the fake API server on loopback with the application pointed at it, and a request
// centre whose reply store lives in the sandbox.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/AppClasses.h"
#include "app/ApiRequest.h"
#include "app/ToastView.h"
#include "app/Utility.h"
#include "kit/core/VkKeychain.h"
#include "kit/core/VkKeychainBackend.h"
#include "kit/core/VkPerformance.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/Reachability.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/services/Keychain.h"
#include "platform/services/Services.h"
#include "tests/support/FakeApiServer.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/KeptEnvironment.h"
#include "tests/support/TestSandbox.h"

namespace apptest {

class AppTest : public pf::test::UITest {
protected:
    void SetUp() override {
        m_sandbox.emplace("apptest");
        m_root = m_sandbox->path();
        pf::test::UITest::SetUp();
        app::registerAppClasses();
        vk::VkKeychain::setBackend(std::make_shared<vk::VkPlatformKeychainBackend>(
            std::make_shared<pf::FileKeychain>(m_root + "/keychain.json")));
        pf::Reachability::shared().setForced(std::nullopt);
        app::ToastView::reset();
        app::Utility::setSaveUserInfo(nullptr);
        app::Utility::setSaveTaskTypeList(pf::Value());

        push = std::make_shared<pf::FakePushClient>();
        analytics = std::make_shared<pf::FakeAnalyticsClient>();
        messaging = std::make_shared<pf::FakeMessagingApp>();
        pf::Services::setPush(push);
        pf::Services::setAnalytics(analytics);
        pf::Services::setMessaging(messaging);

        ASSERT_TRUE(server.start());
        setenv(vk::VkPerformance::kApiBaseVariable, server.baseUrl().c_str(), 1);
        pf::HttpRequestCentre::Config config;
        config.storeFolder = m_root + "/RequestStore";
        centre = std::make_unique<pf::HttpRequestCentre>(config);
        app::setApiRequestCentre(centre.get());
    }

    void TearDown() override {
        app::setApiRequestCentre(nullptr);
        centre.reset();
        server.stop();
        app::ToastView::reset();
        app::Utility::setSaveUserInfo(nullptr);
        pf::test::UITest::TearDown();
        pf::Services::reset();
        vk::VkKeychain::setBackend(nullptr);
        m_sandbox.reset();
    }

    // Runs main-queue work that other threads post (network completions) until `done` holds,
    // waiting at most `realSeconds` of real time. Timers do not move: the clock is manual.
    template <class Pred>
    bool waitUntil(Pred done, double realSeconds = 10) {
        return testsupport::runLoopUntil(done, realSeconds);
    }
    // Waits until the centre has nothing in flight, every completion has run and what they asked
    // to write off the main thread (stored replies, pictures) is on the disk.
    bool waitForRequests(double realSeconds = 10) {
        return waitUntil([this] { return centre->pendingCount() == 0 && !pf::RunLoop::main().hasPendingPosts(); },
                         realSeconds) &&
               testsupport::waitForDiskWrites(realSeconds);
    }
    // Waits until the centre has at most `held` requests in flight, every completion has run,
    // every picture asked for has come and the disk writes are done. A reply only marks the
    // views it changes for layout, and rows ask for their pictures when they are laid out, at the
    // next frame: so what the replies changed is laid out here, without moving the clock, and the
    // wait goes on until a layout asks for nothing more.
    bool waitForRequestsAndPictures(std::size_t held = 0, double realSeconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        auto quiet = [&] {
            return centre->pendingCount() <= held && pf::viewImageLoader().downloadCount() == 0 &&
                   !pf::RunLoop::main().hasPendingPosts();
        };
        do {
            const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (!waitUntil(quiet, left)) return false;
            pf::UIWindow::layoutAllWindows();
        } while (!quiet());
        return testsupport::waitForDiskWrites(realSeconds);
    }

    const std::string& sandboxRoot() const { return m_root; }

    testsupport::FakeApiServer server;
    std::unique_ptr<pf::HttpRequestCentre> centre;
    std::shared_ptr<pf::FakePushClient> push;
    std::shared_ptr<pf::FakeAnalyticsClient> analytics;
    std::shared_ptr<pf::FakeMessagingApp> messaging;

private:
    // What the fixtures and cases built on this one set (the API server's address, the keys, a
    // pictures folder...) is put back when the case ends.
    testsupport::KeptEnvironment m_environment;
    std::optional<testsupport::TempSandbox> m_sandbox;
    std::string m_root;
};

inline pf::Bytes bytesOf(std::string_view text) { return pf::Bytes(text.begin(), text.end()); }

}  // namespace apptest
