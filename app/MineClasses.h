#pragma once

namespace app {

// Makes the Mine tab, the account screens behind it, their cells and records findable by name
// (navigation by class name and interface files). Idempotent.
void registerMineClasses();

}  // namespace app
