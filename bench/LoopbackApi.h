#pragma once
// What the benchmarks that send requests stand on: a sandbox folder of their own, the fake API
// server on loopback keeping its connections open, a main run loop on the system clock and a
// request centre storing under the sandbox, removed once the writers are done with it.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpRequestCentre.h"
#include "tests/support/FakeApiServer.h"

struct LoopbackApi {
    explicit LoopbackApi(const std::string& name) {
        root = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!mkdtemp(root.data())) std::abort();
        setenv(pf::Sandbox::kRootVariable, root.c_str(), 1);
        pf::Sandbox::reloadEnvironment();
        pf::RunLoop::installMain(std::make_shared<pf::SystemClock>());
        server.setKeepAlive(true);
        if (!server.start()) std::abort();
        pf::HttpRequestCentre::Config config;
        config.storeFolder = root + "/store";
        centre = std::make_unique<pf::HttpRequestCentre>(config);
    }
    ~LoopbackApi() {
        centre.reset();
        server.stop();
        pf::DiskWrites::waitUntilIdle(10);  // a write after the removal would make the folder again
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    LoopbackApi(const LoopbackApi&) = delete;
    LoopbackApi& operator=(const LoopbackApi&) = delete;

    std::string root;
    testsupport::FakeApiServer server;
    std::unique_ptr<pf::HttpRequestCentre> centre;
};
