#pragma once
// Interface files: resources/ui/<Name>.json describes views declaratively, and loading one
// builds them through the class registry and connects outlets on an owner by property name.
//
// A file holds one view description, or {"objects": [ ...descriptions... ]} for several top-level
// objects. A description:
//   "class"            registered view class name (default "UIView"); only registered classes
//                      that are views can be named
//   "frame"            [x, y, width, height]
//   "backgroundColor", "textColor", "titleColor", "borderColor", "tintColor"
//                      "#rrggbb", "#rrggbbaa" or [r, g, b, a] with components 0..1
//   "alpha", "hidden", "tag", "clipsToBounds", "cornerRadius", "borderWidth",
//   "userInteractionEnabled", "accessibilityIdentifier", "autoresizingMask",
//   "contentMode"      number, or "scaleToFill", "scaleAspectFit", "scaleAspectFill", "center"
//   "text", "font" ({"name": ..., "size": ...}, a size, or "bold:17"), "textAlignment"
//                      ("left", "center", "right"), "numberOfLines", "placeholder", "secure"
//   "title", "image", "selectedImage", "backgroundImage", "highlightedImage" (picture names)
//   "outlet"           the owner's property that receives this view
//   "properties"       {name: value} set through key-value access on the view
//   "subviews"         [descriptions]
#include <memory>
#include <string_view>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/runtime/Value.h"

namespace pf {

class UIView;

// Registers the platform's view and controller classes by name (idempotent).
void registerUIClasses();

bool interfaceFileExists(std::string_view name);
// Every top-level object of the file (empty when there is no such file or it does not parse).
std::vector<std::shared_ptr<UIView>> loadInterfaceFile(std::string_view name, Object* owner);
// The first top-level view, or null.
std::shared_ptr<UIView> loadInterfaceView(std::string_view name, Object* owner);
// Builds views from an already parsed description (tests, embedded layouts).
std::shared_ptr<UIView> buildInterfaceView(const Value& description, Object* owner);

// Views whose outlets are their own properties (cells, cards, panels): the file's first top-level
// view is its own owner, so each outlet the file names is set on that view once it is built; a
// table or collection cell then gets awakeFromNib. Rows and cards are built again and again, so
// each file is read and parsed once (per resource folder) and views are built from the kept
// description. Null when there is no such file or it does not parse.
std::shared_ptr<UIView> loadViewWithOwnOutlets(std::string_view name);

}  // namespace pf
