#pragma once
// Makes the classes of the kit's runtime, observer, timer, data, system, keychain and request
// modules findable by name. Called once at start-up (and by tests that look classes up by
// name); calling it again is harmless.
namespace vk {

void registerCoreKitIIClasses();

}  // namespace vk
