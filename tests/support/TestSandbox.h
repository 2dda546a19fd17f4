#pragma once
// What most fixtures share: a temporary sandbox root that APP_SANDBOX_ROOT points at for one
// test (removed afterwards, once the writers are done with it), a wait for the writes the
// application makes off the main thread, and a bounded wait for work that other threads post to
// the main run loop. Header-only, so test programs that do not link the harness can use it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

namespace testsupport {

// Waits until every file the application asked to write off the main thread (pictures, stored
// replies, cache clean-ups) is on the disk, so that what a test then reads or removes holds
// still. Bounded: after `realSeconds` it fails the test and answers false.
inline bool waitForDiskWrites(double realSeconds = 10.0) {
    if (pf::DiskWrites::waitUntilIdle(realSeconds)) return true;
    ADD_FAILURE() << pf::DiskWrites::pending() << " disk writes still under way after " << realSeconds << " s";
    return false;
}

// Holds the application's disk writers while it lives (DiskWrites::hold): their writes wait
// until somebody waits for them, or until this goes. For tests that make a write late on purpose.
class HeldDiskWriters {
public:
    HeldDiskWriters() { pf::DiskWrites::hold(); }
    ~HeldDiskWriters() { pf::DiskWrites::release(); }
    HeldDiskWriters(const HeldDiskWriters&) = delete;
    HeldDiskWriters& operator=(const HeldDiskWriters&) = delete;
};

// A new folder of the temporary folder (<tag>-XXXXXX), removed with all it holds when this goes,
// however the test ends.
class TempFolder {
public:
    explicit TempFolder(std::string_view tag = "test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return std::filesystem::path(m_path) / name; }

private:
    std::string m_path;
};

// A temporary folder that is the sandbox root while it lives. Before it goes, the writes the
// test started land (a write after the removal would make its folders again), and the root
// goes back to what it was. The standard settings store follows it: the store is reloaded from
// this sandbox and, before the folder goes, writes its last state there and forgets it.
class TempSandbox {
public:
    explicit TempSandbox(std::string_view tag = "test") : m_folder(tag) {
        if (const char* previous = std::getenv(pf::Sandbox::kRootVariable)) m_previous = previous;
        setenv(pf::Sandbox::kRootVariable, m_folder.path().c_str(), 1);
        pf::Sandbox::reloadEnvironment();
        pf::UserDefaults::resetStandard();
    }
    ~TempSandbox() {
        waitForDiskWrites();
        pf::UserDefaults::resetStandard();
        if (m_previous) setenv(pf::Sandbox::kRootVariable, m_previous->c_str(), 1);
        else unsetenv(pf::Sandbox::kRootVariable);
        pf::Sandbox::reloadEnvironment();
    }
    TempSandbox(const TempSandbox&) = delete;
    TempSandbox& operator=(const TempSandbox&) = delete;

    const std::string& path() const { return m_folder.path(); }

private:
    TempFolder m_folder;
    std::optional<std::string> m_previous;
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
