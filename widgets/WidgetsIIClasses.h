#pragma once
// Makes the segmented control and the QR scan screen findable by name (interface files and
// navigation by class name). Called once at start-up; calling it again is harmless.
namespace vk {

void registerWidgetsIIClasses();

}  // namespace vk
