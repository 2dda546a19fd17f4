#pragma once
// Makes the classes of the home folder findable by name (interface files name the game's
// views and the home tab's cells; the JSON mapping and the object cache name the records;
// start-up asks for the home tab's screen by name). Idempotent.
namespace home {
// The red-envelope game, its views, records and play gate.
void registerGameClasses();
// Everything of the folder: the game's classes and the home tab's screen, cells and records.
void registerHomeClasses();
}  // namespace home
