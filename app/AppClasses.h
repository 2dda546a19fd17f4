#pragma once
// Makes the application's classes findable by name (screens open one another by class name;
// the entry creates the application delegate by name) and installs, once, the behaviour every
// view controller gets (ScreenConventions.h). Also registers the platform's and the kit's
// classes. Called at start-up and by tests; calling it again is harmless.
namespace app {
void registerAppClasses();
}  // namespace app
