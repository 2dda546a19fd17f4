#pragma once
// Short accessors for placing views: each getter reads the view's frame (or center), each
// setter writes it back once with one component changed. `setRight` and `setBottom` move the
// view; they never resize it. The same set serves the short category names used by the screens
// (UIView(Frame), UIView(Extension)): they all answer the same way.
#include <memory>

#include "platform/ui/UIView.h"

namespace vk {

pf::CGFloat x(const pf::UIView& view);
pf::CGFloat y(const pf::UIView& view);
pf::CGFloat width(const pf::UIView& view);
pf::CGFloat height(const pf::UIView& view);
pf::CGPoint origin(const pf::UIView& view);
pf::CGSize size(const pf::UIView& view);
pf::CGFloat right(const pf::UIView& view);   // x + width
pf::CGFloat bottom(const pf::UIView& view);  // y + height
pf::CGFloat centerX(const pf::UIView& view);
pf::CGFloat centerY(const pf::UIView& view);

void setX(pf::UIView& view, pf::CGFloat x);
void setY(pf::UIView& view, pf::CGFloat y);
void setWidth(pf::UIView& view, pf::CGFloat width);    // the left edge stays
void setHeight(pf::UIView& view, pf::CGFloat height);  // the top edge stays
void setOrigin(pf::UIView& view, pf::CGPoint origin);
void setSize(pf::UIView& view, pf::CGSize size);
void setRight(pf::UIView& view, pf::CGFloat right);    // moves: x = right - width
void setBottom(pf::UIView& view, pf::CGFloat bottom);  // moves: y = bottom - height
void setCenterX(pf::UIView& view, pf::CGFloat centerX);
void setCenterY(pf::UIView& view, pf::CGFloat centerY);

// The subview whose frame origin x (or y) is greatest; the first in `subviews` among equals;
// null without subviews. Widths and heights are not looked at.
std::shared_ptr<pf::UIView> lastSubviewOnX(const pf::UIView& view);
std::shared_ptr<pf::UIView> lastSubviewOnY(const pf::UIView& view);

}  // namespace vk
