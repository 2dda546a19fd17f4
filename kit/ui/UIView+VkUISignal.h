#pragma once
// Sending UI signals from views and view controllers, name spaces, and where a signal goes
// next (see VkUISignal.h).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/ui/VkUISignal.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

namespace vk {

// Raises a signal from the view: `from` (the view itself when null) is its source and the view
// its first stop. The journey is over when this returns.
std::shared_ptr<VkUISignal> sendUISignal(pf::UIView& view, std::string_view name, pf::Value object = {},
                                         const std::shared_ptr<pf::Object>& from = nullptr);
std::shared_ptr<VkUISignal> sendUISignal(pf::UIViewController& controller, std::string_view name,
                                         pf::Value object = {}, const std::shared_ptr<pf::Object>& from = nullptr);

// A view's or controller's name space ("UIView.nameSpace"); only a text counts.
std::optional<std::string> nameSpace(const pf::Object& viewOrController);
// Stores the name space; nil is ignored (a name space cannot be cleared).
void setNameSpace(pf::Object& viewOrController, const pf::Value& nameSpace);

// The next stop after a view: its superview; at the top of the tree, the controller that owns
// the sending view; else the journey ends.
void signalForward(pf::UIView& view, VkUISignal& signal);
// The next stop after a controller: its parent, except that a navigation controller ends the
// journey.
void signalForward(pf::UIViewController& controller, VkUISignal& signal);

// The controller that owns the view: the first next responder that is a controller, walking
// up through the superviews; null when the walk runs out.
pf::UIViewController* signalOwnerViewController(const pf::UIView& view);

}  // namespace vk
