/*
 * Keeps a mutex-guarded list of registrations, each with a token, a weak reference to its
 * observer, the observer's raw address, optional name and sender filters, and a shared handler.
 * Posting gathers the matching live registrations under the lock. It then calls their handlers
 * outside the lock, checking each token again first.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace pf {

namespace {
std::unique_ptr<NotificationCenter>& defaultSlot() {
    // The slot is never deleted, so the default centre stays reachable even during static
    // destruction.
    static auto* slot = new std::unique_ptr<NotificationCenter>(std::make_unique<NotificationCenter>());
    return *slot;
}
}  // namespace

NotificationCenter& NotificationCenter::defaultCenter() { return *defaultSlot(); }

void NotificationCenter::resetDefault() { defaultSlot() = std::make_unique<NotificationCenter>(); }

std::uint64_t NotificationCenter::addObserver(const std::shared_ptr<Object>& observer, std::string name,
                                              const Object* sender, Handler handler) {
    // Answers token 0, which no registration gets, because tokens start at 1.
    if (!observer || !handler) return 0;
    std::lock_guard lock(m_mutex);
    const auto token = m_nextToken++;
    // The raw address lets removal by pointer match even after the observer has expired.
    m_registrations.push_back(
        {token, observer, observer.get(), std::move(name), sender, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(const Object* observer) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_registrations, [&](const Registration& r) { return r.identity == observer; });
}

void NotificationCenter::removeObserver(const Object* observer, std::string_view name, const Object* sender) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_registrations, [&](const Registration& r) {
        return r.identity == observer && r.name == name && (!sender || r.sender == sender);
    });
}

void NotificationCenter::removeObserverToken(std::uint64_t token) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_registrations, [&](const Registration& r) { return r.token == token; });
}

void NotificationCenter::post(std::string name, Value object, Dict userInfo) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& n) {
    struct Delivery {
        std::uint64_t token;
        std::shared_ptr<Object> observer;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Delivery> deliveries;
    // Only an object payload can satisfy a sender filter; any other payload leaves this null, so
    // registrations with a sender skip it.
    const Object* postedBy = n.object.isObject() ? n.object.object().get() : nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Registrations whose observer has expired are only pruned here, at post time.
        std::erase_if(m_registrations, [](const Registration& r) { return r.observer.expired(); });
        for (const auto& r : m_registrations) {
            if (!r.name.empty() && r.name != n.name) continue;
            if (r.sender && r.sender != postedBy) continue;
            // The strong reference keeps the observer alive until its handler has run, and the
            // shared handler survives removal of its registration.
            if (auto strong = r.observer.lock()) deliveries.push_back({r.token, std::move(strong), r.handler});
        }
    }
    for (const auto& d : deliveries) {
        // A handler may remove later observers; those are not called any more.
        bool stillRegistered;
        {
            std::lock_guard lock(m_mutex);
            stillRegistered = std::any_of(m_registrations.begin(), m_registrations.end(),
                                          [&](const Registration& r) { return r.token == d.token; });
        }
        if (stillRegistered) (*d.handler)(n);
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_registrations.begin(), m_registrations.end(),
                                                  [](const Registration& r) { return !r.observer.expired(); }));
}

}  // namespace pf
