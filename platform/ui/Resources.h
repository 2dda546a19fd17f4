#pragma once
// Where the application's resources live: the folder "resources" next to the executable or in
// one of its parent folders (so a build tree finds the source tree's folder), unless the
// environment variable APP_RESOURCES_DIR names another one (tests point it at fixtures).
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

}  // namespace pf
