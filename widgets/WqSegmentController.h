#pragma once
// A base controller for screens that show their child controllers as pages: a horizontally
// scrolling strip of titles (one per child, in child order, each the child's title) over a
// horizontally paging view that shows one child's view per page. Tapping a title shows its page;
// swiping the pages selects the matching title. A subclass adds titled children (before the
// first appearance, or followed by refreshDisplay) and sets a few colours.
//
// Widths, page offsets, snapping and strip centring use W and H, the main screen's bounds.
// Notifications (default centre, object = the chosen child controller):
//   "WqDisplayViewClickOrScrollDidFinshNote" after a title tap or when a swipe comes to rest;
//   "WqDisplayViewRepeatClickTitleNote" after a tap on the title already selected.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"

namespace vk {

class WqSegmentController;

// The block of the title-look configurator (see WqSegmentController+TitleEffects.h).
using WqTitleEffectBlock = std::function<void(pf::UIColorPtr& titleScrollViewColor, pf::UIColorPtr& norColor,
                                              pf::UIColorPtr& selColor, pf::UIFontPtr& titleFont,
                                              pf::CGFloat* titleHeight, pf::CGFloat* titleWidth)>;

inline constexpr const char* kWqDisplayViewClickOrScrollDidFinshNote = "WqDisplayViewClickOrScrollDidFinshNote";
inline constexpr const char* kWqDisplayViewRepeatClickTitleNote = "WqDisplayViewRepeatClickTitleNote";

// Raised only for programming misuse of the controller.
class WqSegmentControllerException : public std::logic_error {
public:
    static constexpr const char* kName = "QeDisplayViewControllerException";
    // A child reached the width pass without ever being given a title.
    static constexpr const char* kUntitledChild = "没有设置Controller.title属性，应该把子标题保存到对应子控制器中";
    explicit WqSegmentControllerException(const std::string& reason) : std::logic_error(reason) {}
    const char* name() const { return kName; }
};

// One title of the strip. `progress` of its width (from the left) is refilled in `fillColor`
// over the drawn glyphs; with progress 0 it draws as a plain label.
class WqDisplayTitleLabel : public pf::UILabel {
    PF_OBJECT(WqDisplayTitleLabel, pf::UILabel)
public:
    WqDisplayTitleLabel();
    pf::CGFloat progress() const { return m_progress; }
    void setProgress(pf::CGFloat progress);
    pf::UIColorPtr fillColor;
    void drawContent(pf::CGContext& context) override;

private:
    pf::CGFloat m_progress = 0;
};

// The page view's layout: no spacing, one page the size of the view, horizontal.
class WqFlowLayout : public pf::UICollectionViewFlowLayout {
    PF_OBJECT(WqFlowLayout, pf::UICollectionViewFlowLayout)
public:
    void prepareLayout(pf::UICollectionView& view) override;
};

class WqSegmentController : public pf::UIViewController,
                            public pf::UICollectionViewDataSource,
                            public pf::UICollectionViewDelegate {
    PF_OBJECT(WqSegmentController, pf::UIViewController)
public:
    WqSegmentController();
    ~WqSegmentController() override;

    // ----- settings -----
    bool isfullScreen() const { return m_isfullScreen; }
    // Stores the flag and makes the content view fill the whole screen (either way).
    void setIsfullScreen(bool full);
    pf::NSInteger selectIndex() const { return m_selectIndex; }
    // Stores the index and, once titles exist, selects it as a tap would. An index outside the
    // titles is stored but selects nothing.
    void setSelectIndex(pf::NSInteger index);
    pf::CGFloat titleMargin = 0;
    bool scrollAnimation = false;
    const pf::UIColorPtr& titleScrollViewColor() const { return m_titleScrollViewColor; }
    // Stores the colour and applies it to the strip at once (creating it, so loading the view).
    void setTitleScrollViewColor(pf::UIColorPtr color);
    pf::CGFloat titleHeight = 44;
    pf::CGFloat titleWidth = 0;
    // Defaults (black, red, system font 15) are stored on first read of a nil value. With the
    // title effects' colour gradient of style 0, the gradient's start and end colours are read
    // (and stored) instead.
    pf::UIColorPtr norColor();
    void setNorColor(pf::UIColorPtr color) { m_norColor = std::move(color); }
    pf::UIColorPtr selColor();
    void setSelColor(pf::UIColorPtr color) { m_selColor = std::move(color); }
    pf::UIFontPtr titleFont();
    void setTitleFont(pf::UIFontPtr font) { m_titleFont = std::move(font); }
    // The underline effect's width setting (0: the selected title's text width).
    pf::CGFloat underLineW = 0;

    // ----- views (made on first access) -----
    pf::UIView* contentView();
    pf::UIScrollView* titleScrollView();
    pf::UICollectionView* contentScrollView();
    const std::vector<std::shared_ptr<WqDisplayTitleLabel>>& titleLabels() const { return m_titleLabels; }
    const std::vector<pf::CGFloat>& titleWidths() const { return m_titleWidths; }
    // The view the underline effect shows; it sits in the strip, above the titles, with a zero
    // frame until the effect places it.
    pf::UIView* underLineView();

    // ----- operations -----
    // After the children changed once the controller was shown: rebuilds titles and pages.
    void refreshDisplay();
    // Calls the block at once with the content view so the subclass gives it a frame.
    void setUpContentViewFrame(const std::function<void(pf::UIView&)>& block);

    // ----- platform hooks -----
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    pf::NSInteger numberOfItemsInSection(pf::UICollectionView&, pf::NSInteger section) override;
    pf::UICollectionViewCellPtr cellForItemAtIndexPath(pf::UICollectionView&, pf::NSIndexPath indexPath) override;
    void scrollViewDidScroll(pf::UIScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(pf::UIScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(pf::UIScrollView& scrollView) override;
    // The title recogniser's action.
    void titleViewClick(pf::UIGestureRecognizer& tap);

    pf::NSInteger selIndex() const { return m_selIndex; }
    pf::CGFloat lastOffsetX() const { return m_lastOffsetX; }

protected:
    // The width a title takes in the title font (one unbounded line, not rounded).
    virtual pf::CGFloat measureTitle(const std::string& title);

private:
    // Stores the strip colour without repainting a strip that exists already.
    friend void setUpTitleEffect(WqSegmentController& controller, const WqTitleEffectBlock& block);

    static pf::CGFloat screenWidth();
    static pf::CGFloat screenHeight();
    void setUp();
    void setUpTitleWidth();
    void setUpAllTitle();
    void setUpAllTitleViews(const std::vector<std::shared_ptr<pf::UIView>>& views);
    // The titles the strip shows: the custom title views when given, else the labels.
    std::size_t titleCount();
    pf::UIView* titleAt(std::size_t index);
    const std::vector<std::shared_ptr<pf::UIView>>* customTitleViews();
    std::shared_ptr<pf::UIGestureRecognizer> attachTitleTap(pf::UIView& view);
    void selectTitleView(pf::UIView& title);
    void setLabelTitleCenter(pf::UIView& view);
    void selectIndexByTap(pf::NSInteger index);
    std::shared_ptr<WqSegmentController> strongSelf();

    bool m_isfullScreen = false;
    pf::NSInteger m_selectIndex = 0;
    pf::UIColorPtr m_titleScrollViewColor;
    pf::UIColorPtr m_norColor;
    pf::UIColorPtr m_selColor;
    pf::UIFontPtr m_titleFont;

    std::weak_ptr<pf::UIView> m_contentView;
    std::weak_ptr<pf::UIScrollView> m_titleScrollView;
    std::weak_ptr<pf::UICollectionView> m_contentScrollView;
    std::weak_ptr<pf::UIView> m_underLine;
    std::vector<std::shared_ptr<WqDisplayTitleLabel>> m_titleLabels;
    std::vector<pf::CGFloat> m_titleWidths;
    // The tap recognisers put on custom title views, taken off again before a rebuild.
    std::vector<std::weak_ptr<pf::UIGestureRecognizer>> m_customTitleTaps;

    pf::NSInteger m_selIndex = 0;
    pf::CGFloat m_lastOffsetX = 0;
    bool m_isClickTitle = false;
    bool m_isAniming = false;
    bool m_isInitial = false;
};

}  // namespace vk
