#pragma once
// The notification centre: post a name with an object and user info; observers register for a
// name (or every name) and optionally one sender. Observers are held weakly: one destroyed
// without removing itself is simply never called again.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/Object.h"

namespace pf {

struct Notification {
    std::string name;
    Value object;
    Dict userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();
    // Tests start from an empty centre.
    static void resetDefault();

    // Registers `handler` for `name` (empty: every name) from `sender` (null: every sender).
    // Delivery stops when the observer is destroyed or removed. Answers a token.
    std::uint64_t addObserver(const std::shared_ptr<Object>& observer, std::string name, const Object* sender,
                              Handler handler);
    // Removes every registration of the observer.
    void removeObserver(const Object* observer);
    // Removes the observer's registrations for `name` (and `sender`, when given).
    void removeObserver(const Object* observer, std::string_view name, const Object* sender = nullptr);
    void removeObserverToken(std::uint64_t token);

    // Delivers synchronously, on the posting thread, in registration order.
    void post(const Notification& notification);
    void post(std::string name, Value object = {}, Dict userInfo = Dict());

    std::size_t observerCount() const;

private:
    struct Registration {
        std::uint64_t token;
        std::weak_ptr<Object> observer;
        const Object* identity;
        std::string name;
        const Object* sender;
        std::shared_ptr<Handler> handler;
    };
    mutable std::mutex m_mutex;
    std::vector<Registration> m_registrations;
    std::uint64_t m_nextToken = 1;
};

// Names the platform posts.
inline constexpr const char* kDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

}  // namespace pf
