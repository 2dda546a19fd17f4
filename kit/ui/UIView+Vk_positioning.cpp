/*
 * Frame helpers as free functions. The getters read frame() or center(). Each frame setter copies
 * the frame, changes one part through changeFrame, and writes the whole frame back with one
 * setFrame. right and bottom are origin plus size, and their setters move the origin while keeping
 * the size. lastSubviewOnX and lastSubviewOnY pick the direct subview with the largest x or y.
 */
#include "kit/ui/UIView+Vk_positioning.h"

namespace vk {

pf::CGFloat x(const pf::UIView& view) { return view.frame().origin.x; }
pf::CGFloat y(const pf::UIView& view) { return view.frame().origin.y; }
pf::CGFloat width(const pf::UIView& view) { return view.frame().size.width; }
pf::CGFloat height(const pf::UIView& view) { return view.frame().size.height; }
pf::CGPoint origin(const pf::UIView& view) { return view.frame().origin; }
pf::CGSize size(const pf::UIView& view) { return view.frame().size; }
pf::CGFloat right(const pf::UIView& view) {
    const pf::CGRect f = view.frame();
    return f.origin.x + f.size.width;
}
pf::CGFloat bottom(const pf::UIView& view) {
    const pf::CGRect f = view.frame();
    return f.origin.y + f.size.height;
}
pf::CGFloat centerX(const pf::UIView& view) { return view.center().x; }
pf::CGFloat centerY(const pf::UIView& view) { return view.center().y; }

namespace {
// Reading, changing and writing back the whole frame keeps every value the change does not assign.
template <class Change>
void changeFrame(pf::UIView& view, Change change) {
    pf::CGRect f = view.frame();
    change(f);
    view.setFrame(f);
}
}  // namespace

void setX(pf::UIView& view, pf::CGFloat v) { changeFrame(view, [&](pf::CGRect& f) { f.origin.x = v; }); }
void setY(pf::UIView& view, pf::CGFloat v) { changeFrame(view, [&](pf::CGRect& f) { f.origin.y = v; }); }
void setWidth(pf::UIView& view, pf::CGFloat v) { changeFrame(view, [&](pf::CGRect& f) { f.size.width = v; }); }
void setHeight(pf::UIView& view, pf::CGFloat v) { changeFrame(view, [&](pf::CGRect& f) { f.size.height = v; }); }
void setOrigin(pf::UIView& view, pf::CGPoint v) { changeFrame(view, [&](pf::CGRect& f) { f.origin = v; }); }
void setSize(pf::UIView& view, pf::CGSize v) { changeFrame(view, [&](pf::CGRect& f) { f.size = v; }); }
void setRight(pf::UIView& view, pf::CGFloat v) {
    // The width stays and the origin moves: width 100 with setRight(320) gives x 220.
    changeFrame(view, [&](pf::CGRect& f) { f.origin.x = v - f.size.width; });
}
void setBottom(pf::UIView& view, pf::CGFloat v) {
    changeFrame(view, [&](pf::CGRect& f) { f.origin.y = v - f.size.height; });
}
void setCenterX(pf::UIView& view, pf::CGFloat v) {
    // Centre setters go through center() rather than the frame, so the size and the other
    // coordinate stay fixed.
    pf::CGPoint c = view.center();
    c.x = v;
    view.setCenter(c);
}
void setCenterY(pf::UIView& view, pf::CGFloat v) {
    pf::CGPoint c = view.center();
    c.y = v;
    view.setCenter(c);
}

namespace {
template <class Key>
std::shared_ptr<pf::UIView> lastSubviewBy(const pf::UIView& view, Key key) {
    const auto& subviews = view.subviews();
    // A view with no subviews gives null.
    if (subviews.empty()) return nullptr;
    std::shared_ptr<pf::UIView> best = subviews.front();
    // The strict comparison keeps the earliest subview in subviews() order on ties, so of two
    // subviews at y 50, the one listed first is returned.
    for (const auto& v : subviews)
        if (key(*v) > key(*best)) best = v;
    return best;
}
}  // namespace

std::shared_ptr<pf::UIView> lastSubviewOnX(const pf::UIView& view) {
    return lastSubviewBy(view, [](const pf::UIView& v) { return x(v); });
}
std::shared_ptr<pf::UIView> lastSubviewOnY(const pf::UIView& view) {
    return lastSubviewBy(view, [](const pf::UIView& v) { return y(v); });
}

}  // namespace vk
