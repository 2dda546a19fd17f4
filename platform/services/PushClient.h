#pragma once
// The push-notification client: started with the application key from the settings (never built
// in, never logged), registers for remote notifications, and hands each payload that arrives to
// the application on the main thread. The application hands payloads back to the client after
// it has handled them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/WorkQueue.h"
#include "platform/runtime/Value.h"

namespace pf {

class PushClient {
public:
    using PayloadHandler = std::function<void(const Dict& payload)>;
    virtual ~PushClient() = default;

    // False (and nothing started) without an application key.
    virtual bool start(const std::string& appKey, const Dict& launchOptions) = 0;
    virtual void registerForRemoteNotifications() = 0;
    virtual void setLogEnabled(bool enabled) = 0;
    // The application's hand-back of a payload it received.
    virtual void handleRemoteNotification(const Dict& payload) = 0;
    virtual bool isStarted() const = 0;
    virtual bool isRegistered() const = 0;

    // Where arriving payloads go (the application delegate's entry).
    void setPayloadHandler(PayloadHandler handler) { m_handler = std::move(handler); }
    // A payload arrives: the handler runs on the main queue.
    void deliver(const Dict& payload);

private:
    PayloadHandler m_handler;
};

// The desktop's client. Payloads arrive as JSON files dropped into an inbox folder in the
// sandbox (the fake server's executable has a command that drops one); the folder is looked at
// every two seconds off the main thread once the client is registered.
class LocalPushClient final : public PushClient {
public:
    LocalPushClient();
    ~LocalPushClient() override;
    bool start(const std::string& appKey, const Dict& launchOptions) override;
    void registerForRemoteNotifications() override;
    void setLogEnabled(bool enabled) override { m_log = enabled; }
    void handleRemoteNotification(const Dict& payload) override;
    bool isStarted() const override { return m_started; }
    bool isRegistered() const override { return m_registered; }

    static std::string inboxPath();
    // Reads and removes the files in the inbox now, delivering each payload (oldest name first).
    void pollInbox();

private:
    bool m_started = false;
    bool m_registered = false;
    bool m_log = false;
    std::shared_ptr<Object> m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    WorkQueue m_queue{"push-client"};
};

// Test double: records what the application asked of it.
class FakePushClient final : public PushClient {
public:
    bool start(const std::string& appKey, const Dict& launchOptions) override;
    void registerForRemoteNotifications() override { registered = started; }
    void setLogEnabled(bool enabled) override { logEnabled = enabled; }
    void handleRemoteNotification(const Dict& payload) override { handedBack.push_back(payload); }
    bool isStarted() const override { return started; }
    bool isRegistered() const override { return registered; }

    std::string appKey;
    Dict launchOptions;
    bool started = false;
    bool registered = false;
    bool logEnabled = false;
    std::vector<Dict> handedBack;
};

}  // namespace pf
