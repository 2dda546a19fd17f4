/*
 * Implements the journey of a UI signal. send derives the preSelector from the sending view's name
 * space and tag, then runs routes at the target. routes calls the first handler the stop answers
 * and, unless the signal has been reached, asks the stop for its next stop; that stop calls
 * forward(next), which makes next the target and runs routes again, so the journey is one
 * recursive chain of calls. A view passes the signal to its superview, a top view to the
 * controller owning the source view, and a controller to its parent, while a navigation controller
 * ends the journey. The file also holds the name-space association and the sendUISignal entry
 * points.
 */
#include "kit/ui/VkUISignal.h"

#include <vector>

#include "kit/ui/UIView+VkUISignal.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"

namespace vk {

namespace {

// The key of the associated value that holds a view's or controller's name space.
const char kNameSpaceKey[] = "UIView.nameSpace";

bool isViewOrController(const pf::Object* o) {
    return o && (o->isKindOf(pf::UIView::staticClass()) || o->isKindOf(pf::UIViewController::staticClass()));
}

// For example, "signal.VkTabBar.tap" gives {"signal", "VkTabBar", "tap"}. Empty parts are kept, so
// "a..b" gives three parts, and text with no dot gives itself as the only part.
std::vector<std::string_view> splitDots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// The next stop of a target. A class may answer "signalForward:" itself; otherwise views and
// controllers route as the kit does.
void askForNextStop(pf::Object& target, VkUISignal& signal) {
    // The class's own method table is checked, so a class that declares "signalForward:" replaces
    // the default route and must call forward itself to go on.
    if (target.getClass().method("signalForward:") ) {
        target.call("signalForward:", pf::Value(signal.self<VkUISignal>()));
        return;
    }
    // Any other kind of object has no next stop, and the journey ends there without being reached.
    if (auto* view = dynamic_cast<pf::UIView*>(&target)) signalForward(*view, signal);
    else if (auto* controller = dynamic_cast<pf::UIViewController*>(&target)) signalForward(*controller, signal);
}

}  // namespace

void VkUISignal::declareClass(pf::ClassBuilder<VkUISignal>& c) {
    // These expose the fields to the runtime by property name.
    c.property("name", "NSString", [](const VkUISignal& s) { return pf::Value(s.name); },
               [](VkUISignal& s, const pf::Value& v) { s.name = v.text(); });
    c.property("object", "id", [](const VkUISignal& s) { return s.object; },
               [](VkUISignal& s, const pf::Value& v) { s.object = v; });
    c.property("returnValue", "id", [](const VkUISignal& s) { return s.returnValue; },
               [](VkUISignal& s, const pf::Value& v) { s.returnValue = v; });
}

std::shared_ptr<pf::UIView> VkUISignal::sourceView() const {
    // The source is held weakly, so a sender that is gone gives null.
    auto src = source();
    if (auto view = std::dynamic_pointer_cast<pf::UIView>(src)) return view;
    if (auto* controller = dynamic_cast<pf::UIViewController*>(src.get())) {
        // Only a loaded view: reading the signal must not load a controller's view.
        if (controller->isViewLoaded()) return controller->view();
    }
    return nullptr;
}

pf::UIViewController* VkUISignal::sourceViewController() const {
    auto src = source();
    if (auto* view = dynamic_cast<pf::UIView*>(src.get())) return signalOwnerViewController(*view);
    return dynamic_cast<pf::UIViewController*>(src.get());
}

bool VkUISignal::send() {
    if (source()) {
        // The value is recomputed on every send, so one from an earlier send does not survive a
        // lost name space.
        preSelector.reset();
        if (auto view = sourceView()) {
            if (auto space = nameSpace(*view)) {
                // For example, name space "Home-list" with tag 3 gives "Home_list_3", and with tag
                // -1 it gives "Home_list__1".
                std::string text = *space + "_" + std::to_string(view->tag());
                for (char& ch : text)
                    if (ch == '-' || ch == ':') ch = '_';
                preSelector = std::move(text);
            }
        }
    }
    if (isViewOrController(target().get())) {
        // The first stop counts as jump 1.
        jump = 1;
        routes();
    } else {
        isReach = true;  // nowhere to go
    }
    // A dead signal reports false even if it was reached.
    return isDead ? false : isReach;
}

void VkUISignal::routes() {
    auto stop = target();
    if (!stop) return;
    // Keep the signal alive through handlers that might drop the sender's reference.
    auto self = this->self<VkUISignal>();

    std::vector<std::string> handlers;
    const auto parts = splitDots(name);
    // "signal.VkTabBar.tap" tries "handleUISignal_VkTabBar_tap:", then "handleUISignal_tap:", then
    // "handleUISignal:". Names with fewer than three parts get only the generic handler.
    if (name.starts_with("signal.") && parts.size() >= 3) {
        handlers.push_back("handleUISignal_" + std::string(parts[1]) + "_" + std::string(parts[2]) + ":");
        handlers.push_back("handleUISignal_" + std::string(parts[2]) + ":");
    }
    handlers.push_back("handleUISignal:");
    // Only the first handler the stop answers runs.
    for (const auto& selector : handlers) {
        if (stop->respondsToSelector(selector)) {
            stop->call(selector, pf::Value(self));
            break;
        }
    }
    // A handler that set isReach ends the journey here.
    if (!isReach) askForNextStop(*stop, *this);
}

bool VkUISignal::forward(pf::Object& next) {
    // A dead signal goes nowhere.
    if (isDead) return false;
    // Each stop is recorded before the move, so the first stop never appears in callPath.
    if (auto* view = dynamic_cast<pf::UIView*>(&next))
        callPath += " > " + next.className() + "(" + std::to_string(view->tag()) + ")";
    else
        callPath += " > " + next.className();
    // A signal forwarded after it arrived gets the marker.
    if (isReach) callPath += " > [DONE]";
    // The check is on the current target, not on next; next becomes the target whatever it is, and
    // routes then offers it the handlers.
    if (isViewOrController(target().get())) {
        ++jump;
        setTarget(next.shared_from_this());
        routes();
        return isReach;
    }
    // If the current target is neither a view nor a controller, the journey ends as reached.
    isReach = true;
    return true;
}

bool VkUISignal::forward() {
    auto t = target();
    if (!t) return false;
    if (auto* view = dynamic_cast<pf::UIView*>(t.get())) {
        // The superview becomes the target and is visited through forward(next), so its handler
        // runs.
        if (view->superview()) return forward(*view->superview());
        // A top view or a controller ends as reached; any other target gives false.
        isReach = true;
        return true;
    }
    if (dynamic_cast<pf::UIViewController*>(t.get())) {
        isReach = true;
        return true;
    }
    return false;
}

std::string VkUISignal::description() const {
    // Before the first forward, the description is just the name.
    if (callPath.empty()) return name;
    return name + " > " + callPath;
}

// For example, a class named "VkTabBar" gives "signal.VkTabBar.".
std::string SIGNAL(const pf::Class& cls) { return "signal." + cls.name() + "."; }
std::string SIGNAL_TYPE(const pf::Class& cls) { return SIGNAL(cls); }

// ----- views and controllers -----

namespace {

std::shared_ptr<VkUISignal> sendFrom(pf::Object& receiver, std::string_view name, pf::Value object,
                                     const std::shared_ptr<pf::Object>& from) {
    // A new signal is made for each send, and the receiver stands as the source unless `from` is
    // given.
    auto signal = pf::make<VkUISignal>();
    auto self = receiver.shared_from_this();
    signal->setSource(from ? from : self);
    signal->setTarget(self);
    signal->name = std::string(name);
    signal->object = std::move(object);
    // The signal is returned whether or not it arrived, so the caller reads isReach and
    // returnValue from it.
    signal->send();
    return signal;
}

}  // namespace

std::shared_ptr<VkUISignal> sendUISignal(pf::UIView& view, std::string_view name, pf::Value object,
                                         const std::shared_ptr<pf::Object>& from) {
    return sendFrom(view, name, std::move(object), from);
}

std::shared_ptr<VkUISignal> sendUISignal(pf::UIViewController& controller, std::string_view name, pf::Value object,
                                         const std::shared_ptr<pf::Object>& from) {
    return sendFrom(controller, name, std::move(object), from);
}

std::optional<std::string> nameSpace(const pf::Object& viewOrController) {
    const pf::Value v = viewOrController.associated(kNameSpaceKey);
    // Only string values count as a name space.
    if (!v.isString()) return std::nullopt;
    return v.text();
}

void setNameSpace(pf::Object& viewOrController, const pf::Value& space) {
    // A nil value is ignored, so a name space cannot be cleared through this call.
    if (space.isNil()) return;
    viewOrController.setAssociated(kNameSpaceKey, space);
}

void signalForward(pf::UIView& view, VkUISignal& signal) {
    if (pf::UIView* super = view.superview()) {
        signal.forward(*super);
        return;
    }
    // At the top of the tree the next stop is the controller that owns the source view, not this
    // view. A signal whose source is a controller goes no further from here.
    auto src = signal.source();
    if (auto* sourceView = dynamic_cast<pf::UIView*>(src.get())) {
        if (pf::UIViewController* owner = signalOwnerViewController(*sourceView)) signal.forward(*owner);
    }
}

void signalForward(pf::UIViewController& controller, VkUISignal& signal) {
    // A navigation controller ends the journey without marking it reached.
    if (controller.isKindOf(pf::UINavigationController::staticClass())) return;
    if (pf::UIViewController* parent = controller.parentViewController()) signal.forward(*parent);
}

pf::UIViewController* signalOwnerViewController(const pf::UIView& view) {
    // The walk starts at the view itself; the first view whose next responder is a controller
    // gives that controller.
    for (const pf::UIView* v = &view; v; v = v->superview()) {
        if (auto* controller = dynamic_cast<pf::UIViewController*>(v->nextResponder())) return controller;
    }
    return nullptr;
}

}  // namespace vk
