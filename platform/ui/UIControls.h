#pragma once
// Small controls: the switch, the page control (dots) and the activity indicator.
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIControl.h"

namespace pf {

// An on/off switch (51 x 31 points); a tap flips it and sends ValueChanged.
class UISwitch : public UIControl {
    PF_OBJECT(UISwitch, UIControl)
public:
    UISwitch();
    explicit UISwitch(const CGRect& frame);
    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    const UIColorPtr& onTintColor() const { return m_onTintColor; }
    void setOnTintColor(UIColorPtr color);
    void touchesEnded(const UITouchList& touches, UIEvent* event) override;
    CGSize sizeThatFits(CGSize) const override { return {51, 31}; }
    void drawContent(CGContext& context) override;

private:
    bool m_on = false;
    UIColorPtr m_onTintColor;
};

// A row of dots, one per page, the current one highlighted; a tap left or right of the centre
// moves one page and sends ValueChanged.
class UIPageControl : public UIControl {
    PF_OBJECT(UIPageControl, UIControl)
public:
    UIPageControl();
    explicit UIPageControl(const CGRect& frame);
    NSInteger numberOfPages() const { return m_pages; }
    void setNumberOfPages(NSInteger pages);
    NSInteger currentPage() const { return m_current; }
    void setCurrentPage(NSInteger page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);
    const UIColorPtr& pageIndicatorTintColor() const { return m_pageIndicatorTintColor; }
    void setPageIndicatorTintColor(UIColorPtr color);
    const UIColorPtr& currentPageIndicatorTintColor() const { return m_currentPageIndicatorTintColor; }
    void setCurrentPageIndicatorTintColor(UIColorPtr color);
    CGSize sizeForNumberOfPages(NSInteger pages) const;
    void touchesEnded(const UITouchList& touches, UIEvent* event) override;
    void drawContent(CGContext& context) override;
    static constexpr CGFloat kDotSize = 7;
    static constexpr CGFloat kDotSpacing = 9;

private:
    NSInteger m_pages = 0;
    NSInteger m_current = 0;
    bool m_hidesForSinglePage = false;
    UIColorPtr m_pageIndicatorTintColor;
    UIColorPtr m_currentPageIndicatorTintColor;
};

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner: turns while animating; hidden when stopped (hidesWhenStopped).
class UIActivityIndicatorView : public UIView {
    PF_OBJECT(UIActivityIndicatorView, UIView)
public:
    UIActivityIndicatorView();
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style);
    ~UIActivityIndicatorView() override;
    UIActivityIndicatorViewStyle style() const { return m_style; }
    void setStyle(UIActivityIndicatorViewStyle style);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped = true;
    // The spokes' colour; none: the style's.
    const UIColorPtr& color() const { return m_color; }
    void setColor(UIColorPtr color);
    void drawContent(CGContext& context) override;

private:
    UIActivityIndicatorViewStyle m_style = UIActivityIndicatorViewStyle::White;
    bool m_animating = false;
    double m_start = 0;
    std::shared_ptr<Timer> m_timer;
    UIColorPtr m_color;
};

}  // namespace pf
