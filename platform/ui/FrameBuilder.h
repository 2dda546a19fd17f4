#pragma once
// Frame layout by chained calls: each call changes the view's frame at once and answers the
// builder, so a layout reads as one sentence:
//   FrameBuilder(v).setSize({100, 30}).centerHorizontallyInSuperview().alignToBottomOfView(title, 8);
// Placing against the superview does nothing while the view has none. The builder refers to the
// view and is meant to live no longer than the statement that made it.
#include "platform/ui/UIView.h"

namespace pf {

class FrameBuilder {
public:
    explicit FrameBuilder(UIView& view) : m_view(view) {}

    UIView& view() const { return m_view; }

    FrameBuilder& setX(CGFloat x);
    FrameBuilder& setY(CGFloat y);
    FrameBuilder& setWidth(CGFloat width);
    FrameBuilder& setHeight(CGFloat height);
    FrameBuilder& setOrigin(CGPoint origin);
    FrameBuilder& setSize(CGSize size);
    FrameBuilder& setFrame(const CGRect& frame);

    // Against the superview's bounds (so inside a scrolled view, against what shows).
    FrameBuilder& centerInSuperview();
    FrameBuilder& centerHorizontallyInSuperview();
    FrameBuilder& centerVerticallyInSuperview();
    FrameBuilder& alignLeftInSuperview(CGFloat margin = 0);
    FrameBuilder& alignTopInSuperview(CGFloat margin = 0);
    FrameBuilder& alignRightInSuperview(CGFloat margin = 0);
    FrameBuilder& alignBottomInSuperview(CGFloat margin = 0);

    // Against a sibling's frame (both in the same superview's coordinates).
    FrameBuilder& alignToRightOfView(const UIView& other, CGFloat gap = 0);
    FrameBuilder& alignToBottomOfView(const UIView& other, CGFloat gap = 0);

private:
    FrameBuilder& set(CGFloat x, CGFloat y, CGFloat w, CGFloat h);
    UIView& m_view;
};

}  // namespace pf
