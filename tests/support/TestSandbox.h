#pragma once
// What most fixtures share: a temporary sandbox root that APP_SANDBOX_ROOT points at for one
// test (removed afterwards), and a bounded wait for work that other threads post to the main
// run loop. Header-only, so test programs that do not link the harness can use it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

namespace testsupport {

class TempSandbox {
public:
    explicit TempSandbox(std::string_view tag = "test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a sandbox folder");
        m_path = pattern;
        setenv(pf::Sandbox::kRootVariable, m_path.c_str(), 1);
    }
    ~TempSandbox() {
        unsetenv(pf::Sandbox::kRootVariable);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempSandbox(const TempSandbox&) = delete;
    TempSandbox& operator=(const TempSandbox&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Runs the main loop until `done` holds or `realSeconds` of real time pass. Time on a manual
// clock does not move; the wait is in short slices, since some conditions change on other
// threads without posting anything.
inline bool runLoopUntil(const std::function<bool()>& done, double realSeconds = 10.0) {
    auto& loop = pf::RunLoop::main();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    for (;;) {
        loop.runUntilIdle();
        if (done()) return true;
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        loop.waitForPost(left < 0.01 ? left : 0.01);
    }
}

}  // namespace testsupport
