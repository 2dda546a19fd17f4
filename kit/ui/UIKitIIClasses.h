#pragma once
// Makes the classes of the kit's signal, tab bar, controller manager, keyboard, animation,
// debug and small view modules findable by name, and runs their start-up steps (the control
// event actions, the window's debug hook). Called once at start-up; calling it again is harmless.
namespace vk {

void registerUIKitIIClasses();

}  // namespace vk
