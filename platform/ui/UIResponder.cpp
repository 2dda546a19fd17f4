#include "platform/ui/UIResponder.h"

namespace pf {

namespace {
std::weak_ptr<UIResponder>& firstSlot() {
    static auto* w = new std::weak_ptr<UIResponder>;
    return *w;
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
    if (current && !current->resignFirstResponder()) return false;
    firstSlot() = std::static_pointer_cast<UIResponder>(shared_from_this());
    return true;
}

bool UIResponder::resignFirstResponder() {
    if (firstSlot().lock().get() == this) firstSlot().reset();
    return true;
}

bool UIResponder::isFirstResponder() const { return firstSlot().lock().get() == this; }

std::shared_ptr<UIResponder> UIResponder::firstResponder() { return firstSlot().lock(); }

void UIResponder::resetFirstResponder() { firstSlot().reset(); }

}  // namespace pf
