#pragma once
// Views that come from the interface file named after their class and whose outlets are their
// own properties (the file's owner is the top-level view itself, not a controller).
#include <memory>

#include "platform/runtime/Class.h"
#include "platform/ui/UIView.h"

namespace home {

// The first top-level view of the file named like the class, with every outlet the file names
// set on that view; a table cell then gets awakeFromNib. Null when there is no such file.
std::shared_ptr<pf::UIView> loadViewWithOwnOutlets(const pf::Class& cls);

}  // namespace home
