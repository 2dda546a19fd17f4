/*
 * Keeps the single first responder in a process-wide weak slot, so a responder that is destroyed
 * simply stops being first. Touches a responder leaves unhandled are passed along its
 * next-responder chain. Becoming first asks the current holder to resign before taking the slot.
 * Resigning runs the watch's leaving step before the slot is cleared, and every change of holder
 * then runs the watch's changed step.
 */
#include "platform/ui/UIResponder.h"

#include <utility>

namespace pf {

namespace {
// Allocated once and never freed, so the slot stays usable even while static objects are being
// destroyed.
std::weak_ptr<UIResponder>& firstSlot() {
    static auto* w = new std::weak_ptr<UIResponder>;
    return *w;
}
UIResponder::FirstResponderWatch& watchSlot() {
    static auto* w = new UIResponder::FirstResponderWatch;
    return *w;
}
void tellChanged() {
    if (auto changed = watchSlot().changed) changed();
}
}  // namespace

void UIResponder::declareClass(ClassBuilder<UIResponder>&) {}

void UIResponder::touchesBegan(const UITouchList& t, UIEvent* e) {
    if (auto* n = nextResponder()) n->touchesBegan(t, e);
}
void UIResponder::touchesMoved(const UITouchList& t, UIEvent* e) {
    if (auto* n = nextResponder()) n->touchesMoved(t, e);
}
void UIResponder::touchesEnded(const UITouchList& t, UIEvent* e) {
    if (auto* n = nextResponder()) n->touchesEnded(t, e);
}
void UIResponder::touchesCancelled(const UITouchList& t, UIEvent* e) {
    if (auto* n = nextResponder()) n->touchesCancelled(t, e);
}

bool UIResponder::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto current = firstSlot().lock();
    if (current.get() == this) return true;
    // A holder that refuses to resign keeps the slot, and this responder does not become first.
    if (current && !current->resignFirstResponder()) return false;
    firstSlot() = std::static_pointer_cast<UIResponder>(shared_from_this());
    tellChanged();
    return true;
}

bool UIResponder::resignFirstResponder() {
    // A responder that is not first has nothing to give up, and the answer is still true.
    if (firstSlot().lock().get() != this) return true;
    if (auto leaving = watchSlot().leaving) leaving(*this);
    // What the leaving step did (text it put in, a delegate reacting) may have ended it already.
    if (firstSlot().lock().get() != this) return true;
    firstSlot().reset();
    tellChanged();
    return true;
}

// Runs only the leaving step: the slot stays as it is and the changed step does not run.
void UIResponder::finishComposing() {
    if (firstSlot().lock().get() != this) return;
    if (auto leaving = watchSlot().leaving) leaving(*this);
}

bool UIResponder::isFirstResponder() const { return firstSlot().lock().get() == this; }

std::shared_ptr<UIResponder> UIResponder::firstResponder() { return firstSlot().lock(); }

void UIResponder::resetFirstResponder() { firstSlot().reset(); }

void UIResponder::watchFirstResponder(FirstResponderWatch watch) { watchSlot() = std::move(watch); }

}  // namespace pf
