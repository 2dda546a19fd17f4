#pragma once

namespace tasks {

// Makes the task centre's screens, cells and records findable by name; the task-centre tab's
// real screen replaces its placeholder. Idempotent; called after app's registration.
void registerTaskClasses();

}  // namespace tasks
