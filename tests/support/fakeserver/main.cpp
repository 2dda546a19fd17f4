// fakeserver [--port N] [--fixtures DIR]
//     Serves the sample data on 127.0.0.1 and prints its address; stops on Ctrl-C. A nickname
//     or avatar the user changes is kept, and shown in the user's record, until it stops.
// fakeserver push '<json payload>'
//     Hands a push payload to the application running in the same sandbox (the desktop push
//     client looks at its inbox every two seconds).
#include <signal.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/FakeApiServer.h"

namespace {

std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

int usage() {
    std::fprintf(stderr,
                 "usage: fakeserver [--port N] [--fixtures DIR]\n"
                 "       fakeserver push '<json payload>'\n");
    return 2;
}

int push(const std::string& payload) {
    pf::Value parsed = pf::json::parse(payload);
    if (!parsed.isDict()) {
        std::fprintf(stderr, "fakeserver: the payload must be a JSON object\n");
        return 2;
    }
    std::string inbox = pf::FileUtil::join(pf::Sandbox::cachesPath(), "push-inbox");
    if (!pf::Sandbox::ensureDirectory(inbox)) {
        std::fprintf(stderr, "fakeserver: cannot create %s\n", inbox.c_str());
        return 1;
    }
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::string name = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) + ".json";
    if (!pf::FileUtil::writeFileAtomically(pf::FileUtil::join(inbox, name), payload, 0600)) return 1;
    std::printf("%s\n", pf::FileUtil::join(inbox, name).c_str());
    return 0;
}

// The sample data: FAKE_API_FIXTURES, else an installed copy under the program's prefix
// ("<prefix>/bin/reward-app-fakeserver" -> "<prefix>/share/reward-app/fixtures"), else the
// source tree's.
std::string sampleData() {
    if (const char* env = std::getenv("FAKE_API_FIXTURES"); env && *env) return env;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = exe.parent_path().parent_path() / "share" / "reward-app" / "fixtures";
        if (std::filesystem::is_directory(installed, ec)) return installed.string();
    }
    return testsupport::FakeApiServer::defaultFixturesDir();
}

// The sample data's QR code (in the task and draw descriptions) names the page this server
// serves at "/howtoplay.php", so it is drawn again for this server's address: a picture cannot
// carry "{{BASE}}". Without the qrencode tool the fixture's own picture stays.
void serveHowToPlayCode(testsupport::FakeApiServer& server) {
    const std::string command = "qrencode -s 6 -m 4 -o - '" + server.url("/howtoplay.php") + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return;
    std::string png;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) png.append(buffer, n);
    if (pclose(pipe) == 0 && png.rfind("\x89PNG", 0) == 0) server.addFile("/images/qr-howtoplay.png", png, "image/png");
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string fixtures = sampleData();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "push" && i + 1 < argc) return push(argv[i + 1]);
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end || value < 0 || value > 65535) return usage();
            port = static_cast<int>(value);
        } else if (arg == "--fixtures" && i + 1 < argc) {
            fixtures = argv[++i];
        } else {
            return usage();
        }
    }
    testsupport::FakeApiServer server(fixtures);
    // Someone trying the application expects a changed nickname or avatar to show on "我的".
    server.setKeepsProfileChanges(true);
    if (!server.start(port)) {
        std::fprintf(stderr, "fakeserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    serveHowToPlayCode(server);
    std::printf("%s\n", server.baseUrl().c_str());
    std::fflush(stdout);
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.stop();
    return 0;
}
