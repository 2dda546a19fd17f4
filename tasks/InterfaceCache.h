#pragma once
// Interface files that rows and cards are built from again and again: each file is read and
// parsed once (the first time it is asked for), and views are built from the parsed
// description, so showing a row reads no file.
#include <memory>
#include <string_view>

#include "platform/runtime/Value.h"
#include "platform/ui/UIView.h"

namespace tasks {

// The parsed description of resources/ui/<name>.json (nil when there is no such file). Main
// thread.
const pf::Value& interfaceDescription(std::string_view name);
// A view built from the description whose outlets are its own properties (cells and cards: the
// file's owner is the top-level view); a table cell then gets awakeFromNib. Null without a file.
std::shared_ptr<pf::UIView> loadOwnedView(std::string_view name);

}  // namespace tasks
