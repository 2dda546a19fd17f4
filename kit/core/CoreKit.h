#pragma once
// Registration of the core kit's classes with the object runtime. Classes become findable by
// name only through explicit registration; the application calls this once at start-up, and
// tests call it before they look classes up by name. Calling it again is harmless.
namespace vk {

void registerCoreKitClasses();

}  // namespace vk
