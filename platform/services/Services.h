#pragma once
// The outside services the application uses, each behind its interface. The desktop
// implementations are made on first use; tests install their doubles before anything asks.
#include <memory>

#include "platform/services/AnalyticsClient.h"
#include "platform/services/ImagePicker.h"
#include "platform/services/MessagingApp.h"
#include "platform/services/PushClient.h"

namespace pf::Services {

PushClient& push();
AnalyticsClient& analytics();
MessagingApp& messaging();
ImagePicker& imagePicker();

void setPush(std::shared_ptr<PushClient> client);
void setAnalytics(std::shared_ptr<AnalyticsClient> client);
void setMessaging(std::shared_ptr<MessagingApp> app);
void setImagePicker(std::shared_ptr<ImagePicker> picker);
// Drops every installed service (the next use makes the desktop ones again).
void reset();

}  // namespace pf::Services
