#pragma once
// Registers the classes of every module the program is built with, before anything is made by
// name: app registers its own and those of everything it stands on (platform, kits, widgets);
// the modules above app (here: the game of the home folder) register theirs. Idempotent.
namespace program {
void registerAllClasses();
}  // namespace program
