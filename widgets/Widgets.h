#pragma once
// Registration of the widgets' classes with the object runtime, so interface files and
// navigation by class name can name them. Called once at start-up; calling it again is harmless.
namespace vk {

void registerWidgetClasses();

}  // namespace vk
