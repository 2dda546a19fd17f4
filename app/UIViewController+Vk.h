#pragma once
// Navigation by class name with one parameter object, and modal presentation helpers, on every
// view controller. Screens open one another with `pushVC(*this, "WebVC", address)`: the class
// is looked up among the registered classes (a name nobody registered opens nothing), created,
// given the object as its `parameters` before it is pushed, and pushed animated on the
// receiver's navigation stack. The opened screen reads `parameters` in its viewDidLoad or later.
#include <functional>
#include <memory>
#include <string_view>

#include "platform/ui/UIViewController.h"

namespace vk {

// The protocol a screen class adopts to be created with initWithObject: instead of plain
// creation plus `parameters`.
inline constexpr const char* kVkSwitchControllerProtocol = "VkSwitchControllerProtocol";

// The parameter object (an associated value under "UIViewController.parameters"); setting it
// tells key-value observers of "parameters".
pf::Value parameters(const pf::UIViewController& controller);
void setParameters(pf::UIViewController& controller, const pf::Value& object);

// The screen of that registered class name, made as pushVC makes it: null when no registered
// view-controller class has the name.
std::shared_ptr<pf::UIViewController> makeControllerNamed(std::string_view className, const pf::Value& object);

// pushVC: / pushVC:object: — answers the pushed screen (null when nothing was pushed: no such
// class, or the receiver is in no navigation stack).
std::shared_ptr<pf::UIViewController> pushVC(pf::UIViewController& receiver, std::string_view className,
                                             const pf::Value& object = pf::Value());
// popVC: pops the receiver's navigation stack, animated, when the receiver (or the screen it is
// a child of) is the stack's top and its stack is not being dismissed. A screen that went, or
// is sliding away, pops nothing: a reply that lands then takes no other screen with it.
void popVC(pf::UIViewController& receiver);
// dismissModalVC / dismissModalVCWithSucceed: dismisses what the receiver presents, or the
// receiver itself when it is presented, animated; the block runs when that is done. Nothing
// happens (and the block does not run) while the receiver's presentation is being dismissed.
void dismissModalVC(pf::UIViewController& receiver);
void dismissModalVCWithSucceed(pf::UIViewController& receiver, std::function<void()> succeed);
// modalVC:withNavigationVC: / modalVC:withNavigationVC:object:succeed: — makes the screen as
// pushVC does, wraps it as the root of a new navigation controller of the second class name
// when one is given, and presents the result animated. Answers what was presented.
std::shared_ptr<pf::UIViewController> modalVC(pf::UIViewController& receiver, std::string_view className,
                                              std::string_view navigationClassName,
                                              const pf::Value& object = pf::Value(),
                                              std::function<void()> succeed = {});

}  // namespace vk
