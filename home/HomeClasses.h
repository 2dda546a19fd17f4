#pragma once
// Makes the classes of the home folder findable by name (interface files name the game's
// views; the JSON mapping and the object cache name its records). Idempotent.
namespace home {
void registerGameClasses();
}  // namespace home
