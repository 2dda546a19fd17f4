#pragma once
// Whether a screen shows everything on a screen profile: every visible label, button, text
// field and picture lies inside the window, or inside a scroll view whose content reaches it
// (so scrolling brings it into sight). Header-only; used by the screens' fit tests.
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace pf::test {

namespace detail {
inline bool shows(const UIView& v) {
    return dynamic_cast<const UILabel*>(&v) || dynamic_cast<const UIButton*>(&v) ||
           dynamic_cast<const UITextField*>(&v) || dynamic_cast<const UIImageView*>(&v);
}
inline std::string describe(const UIView& v, const CGRect& r) {
    std::ostringstream out;
    out << v.className();
    if (auto* l = dynamic_cast<const UILabel*>(&v)) out << " \"" << l->text() << "\"";
    if (auto* b = dynamic_cast<const UIButton*>(&v)) out << " \"" << b->currentTitle() << "\"";
    if (!v.accessibilityIdentifier().empty()) out << " #" << v.accessibilityIdentifier();
    out << " at (" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
    return out.str();
}
inline void walk(UIView& v, const CGRect& visible, UIWindow& window, std::vector<std::string>& cut) {
    if (v.isHidden() || v.alpha() <= 0.01) return;
    if (shows(v)) {
        const CGRect r = v.convertRectToView(v.bounds(), nullptr);
        // Half a point of slack for rounding.
        if (r.minX() < visible.minX() - 0.5 || r.minY() < visible.minY() - 0.5 || r.maxX() > visible.maxX() + 0.5 ||
            r.maxY() > visible.maxY() + 0.5)
            cut.push_back(describe(v, r));
        if (!dynamic_cast<UITextField*>(&v)) return;  // a control's own parts are its business
    }
    CGRect inner = visible;
    if (auto* s = dynamic_cast<UIScrollView*>(&v)) {
        // What scrolling can bring into sight: the whole content, from the window's view.
        const CGRect frame = v.convertRectToView(v.bounds(), nullptr);
        const CGPoint o = s->contentOffset();
        const CGSize c = s->contentSize();
        const CGFloat top = frame.minY() - o.y, left = frame.minX() - o.x;
        inner = {std::min(frame.minX(), left), std::min(frame.minY(), top),
                 std::max(frame.width(), c.width), std::max(frame.height(), c.height)};
        // The scroll view itself must show inside what its parent shows.
        if (frame.maxY() > visible.maxY() + 0.5 || frame.maxX() > visible.maxX() + 0.5) cut.push_back(describe(v, frame));
    }
    for (const auto& sub : v.subviews()) walk(*sub, inner, window, cut);
}
}  // namespace detail

// Where `area` of an image view's picture (in the picture's points) lands in the window, as the
// view's content mode places the picture.
inline CGRect pictureAreaInWindow(const UIImageView& view, const CGRect& area) {
    const CGSize size = view.image() ? view.image()->size() : CGSize{};
    if (size.width <= 0 || size.height <= 0) return {};
    const CGRect drawn = UIImageView::contentRect(view.contentMode(), size, view.bounds());
    const CGFloat kx = drawn.width() / size.width, ky = drawn.height() / size.height;
    const CGRect placed{drawn.minX() + area.minX() * kx, drawn.minY() + area.minY() * ky, area.width() * kx,
                        area.height() * ky};
    return view.convertRectToView(placed, nullptr);
}

// The part of an image view's picture the view shows, in the window: the picture as placed,
// cut to the view's bounds when the view clips.
inline CGRect pictureShownInWindow(const UIImageView& view) {
    const CGSize size = view.image() ? view.image()->size() : CGSize{};
    const CGRect whole = pictureAreaInWindow(view, {0, 0, size.width, size.height});
    return view.clipsToBounds() ? whole.intersection(view.convertRectToView(view.bounds(), nullptr)) : whole;
}

// Whether `inner` lies inside `outer`, with half a point of slack for rounding.
inline bool liesInside(const CGRect& inner, const CGRect& outer) {
    return inner.minX() >= outer.minX() - 0.5 && inner.minY() >= outer.minY() - 0.5 &&
           inner.maxX() <= outer.maxX() + 0.5 && inner.maxY() <= outer.maxY() + 0.5;
}

// Descriptions of the views of `root` that the user cannot see on this window, even scrolling.
inline std::vector<std::string> viewsCutOff(UIView& root, UIWindow& window) {
    std::vector<std::string> cut;
    detail::walk(root, window.bounds(), window, cut);
    return cut;
}

}  // namespace pf::test
