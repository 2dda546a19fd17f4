/*
 * Delivers push payloads to the application, either through a desktop client that polls an inbox
 * folder or through a fake that only records what it was asked. The desktop client must start with
 * a non-empty key before registering. Registering creates the inbox folder and a repeating
 * two-second timer that calls pollInbox. pollInbox reads and deletes the inbox's JSON files on the
 * client's work queue, then returns to the main queue to pass each dictionary to deliver. A shared
 * flag, reset in the destructor, lets late timer ticks and queued blocks see that the client is
 * gone.
 */
#include "platform/services/PushClient.h"

#include <algorithm>
#include <filesystem>

#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

namespace pf {

void PushClient::deliver(const Dict& payload) {
    // Copied so the posted block keeps the handler set at delivery time, even if setPayloadHandler
    // replaces it before the block runs.
    PayloadHandler handler = m_handler;
    if (!handler) return;
    MainQueue::async([handler, payload] { handler(payload); });
}

// ----- desktop -----

LocalPushClient::LocalPushClient() = default;

LocalPushClient::~LocalPushClient() {
    // Resetting the flag first makes every weak copy held by the timer or a queued block fail to
    // lock, so they skip the client.
    m_alive.reset();
    if (auto timer = std::dynamic_pointer_cast<Timer>(m_timer)) timer->invalidate();
}

std::string LocalPushClient::inboxPath() { return FileUtil::join(Sandbox::cachesPath(), "push-inbox"); }

bool LocalPushClient::start(const std::string& appKey, const Dict&) {
    if (appKey.empty()) {
        log("push client not started: no application key in the settings");
        return false;
    }
    m_started = true;
    if (m_log) log("push client started");  // the key itself is never written
    return true;
}

void LocalPushClient::registerForRemoteNotifications() {
    if (!m_started || m_registered) return;
    m_registered = true;
    Sandbox::ensureDirectory(inboxPath());
    std::weak_ptr<bool> alive = m_alive;
    auto timer = Timer::scheduled(2.0, true, [this, alive](Timer&) {
        if (alive.lock()) pollInbox();
    });
    m_timer = timer;
}

void LocalPushClient::handleRemoteNotification(const Dict&) {
    if (m_log) log("push payload handled");
}

void LocalPushClient::pollInbox() {
    std::weak_ptr<bool> alive = m_alive;
    // Reading the inbox removes what it read: a write like any other.
    m_queue.async([this, alive, ticket = DiskWrites::begin()] {
        DiskWrites::pass();
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(inboxPath(), ec))
            if (entry.is_regular_file(ec) && entry.path().extension() == ".json") files.push_back(entry.path());
        // Sorted so payloads go out in file-name order.
        std::sort(files.begin(), files.end());
        std::vector<Dict> payloads;
        for (const auto& file : files) {
            auto text = FileUtil::readText(file.string());
            // Removed even when unreadable or not a dictionary, so a bad file is not read again on
            // the next tick.
            FileUtil::removeFile(file.string());
            Value v = text ? json::parse(*text) : Value();
            if (v.isDict()) payloads.push_back(v.dict());
        }
        if (payloads.empty()) return;
        MainQueue::async([this, alive, payloads] {
            if (!alive.lock()) return;
            for (const auto& p : payloads) deliver(p);
        });
    });
}

// ----- test double -----

bool FakePushClient::start(const std::string& key, const Dict& options) {
    appKey = key;
    launchOptions = options;
    started = !key.empty();
    return started;
}

}  // namespace pf
