/*
 * Holds one shared service per interface in a single set of slots guarded by one mutex. Each
 * getter makes the desktop implementation under the lock when its slot is empty, then returns a
 * reference to whatever the slot holds. The setters and reset replace or clear the slots under the
 * same lock.
 */
#include "platform/services/Services.h"

#include <mutex>

namespace pf::Services {

namespace {
struct Slots {
    std::mutex mutex;
    std::shared_ptr<PushClient> push;
    std::shared_ptr<AnalyticsClient> analytics;
    std::shared_ptr<MessagingApp> messaging;
    std::shared_ptr<ImagePicker> picker;
};
Slots& slots() {
    static Slots s;
    return s;
}
template <class Interface, class Desktop>
Interface& getOrMake(std::shared_ptr<Interface>& slot) {
    std::lock_guard lock(slots().mutex);
    if (!slot) slot = std::make_shared<Desktop>();
    // The reference stays valid only while the slot keeps this object; a later put or reset
    // releases the slot's hold on it.
    return *slot;
}
template <class Interface>
void put(std::shared_ptr<Interface>& slot, std::shared_ptr<Interface> value) {
    std::lock_guard lock(slots().mutex);
    slot = std::move(value);
}
}  // namespace

PushClient& push() { return getOrMake<PushClient, LocalPushClient>(slots().push); }
AnalyticsClient& analytics() { return getOrMake<AnalyticsClient, LocalAnalyticsClient>(slots().analytics); }
MessagingApp& messaging() { return getOrMake<MessagingApp, DesktopMessagingApp>(slots().messaging); }
ImagePicker& imagePicker() { return getOrMake<ImagePicker, DesktopImagePicker>(slots().picker); }

void setPush(std::shared_ptr<PushClient> client) { put(slots().push, std::move(client)); }
void setAnalytics(std::shared_ptr<AnalyticsClient> client) { put(slots().analytics, std::move(client)); }
void setMessaging(std::shared_ptr<MessagingApp> app) { put(slots().messaging, std::move(app)); }
void setImagePicker(std::shared_ptr<ImagePicker> picker) { put(slots().picker, std::move(picker)); }

// One lock covers all four slots, so no getter sees a half-cleared set.
void reset() {
    std::lock_guard lock(slots().mutex);
    slots().push.reset();
    slots().analytics.reset();
    slots().messaging.reset();
    slots().picker.reset();
}

}  // namespace pf::Services
