#pragma once
// Where the application's resources live, first match wins:
//   1. the folder named by the environment variable APP_RESOURCES_DIR (tests, local runs);
//   2. an installed copy: "share/reward-app/resources" under the executable's prefix (the
//      executable in "<prefix>/bin"), so an installed program runs from any folder and the
//      prefix can be moved;
//   3. the folder configured when the program was built (the source tree's "resources" unless
//      the build says otherwise), so a build tree anywhere finds it.
#include <string>
#include <string_view>

namespace pf {

// The resource folder ("" when none is found).
std::string resourceRoot();
// Overrides the folder for this process (tests); an empty text goes back to the lookup above.
void setResourceRoot(std::string path);
// Path of a file under the resource folder when it exists, else "". `relative` must stay inside
// the folder: names with ".." parts or absolute paths answer "".
std::string resourcePath(std::string_view relative);
// The folder the build configured (step 3 above).
std::string configuredResourceRoot();
// The installed copy's folder for an executable at `executable` (step 2), whether or not it exists.
std::string installedResourceRoot(std::string_view executable);

}  // namespace pf
