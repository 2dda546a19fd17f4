#pragma once
// Makes the application's classes findable by name (screens open one another by class name;
// the entry creates the application delegate by name) and installs, once, the behaviour every
// view controller gets (ScreenConventions.h). Also registers the classes of everything app
// stands on: the platform (the web view included), both halves of the core kit, the UI kit
// and the widgets. The modules above app (tasks, lottery, mall, home) register their own; the
// program calls those. Called at start-up and by tests; calling it again is harmless.
namespace app {
void registerAppClasses();
}  // namespace app
