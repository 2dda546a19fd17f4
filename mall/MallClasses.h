#pragma once
// Makes the mall's classes findable by name: the screens (navigation by class name opens the
// goods detail; the tab bar makes the mall tab), the views that interface files name and the
// records the JSON mapping and the prize list make. Idempotent.
namespace mall {
void registerMallClasses();
}  // namespace mall
