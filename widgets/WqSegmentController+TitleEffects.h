#pragma once
// Title effects of the segmented page controller: an underline under the selected title, a
// cover behind its text, an enlarged selected title and colour gradients while swiping, and
// custom title views in place of the text labels. All are off by default.
//
// The effects are kept with the controller (titleEffects) and do their work in three steps the
// controller runs: the first appearance (setUp), the selection of a title (didSelectTitle) and
// each scroll of the pages (didScrollPages). Main thread.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/UIColor.h"
#include "platform/ui/UIView.h"
#include "widgets/WqSegmentController.h"

namespace vk {

class WqSegmentTitleEffects : public pf::Object {
    PF_OBJECT(WqSegmentTitleEffects, pf::Object)
public:
    // ----- settings -----
    bool isShowUnderLine() const { return m_showUnderLine; }
    // Raises WqSegmentControllerException while the title scale is on; the flag is then kept.
    void setIsShowUnderLine(bool on);
    bool isDelayScroll = false;
    pf::UIColorPtr underLineColor;  // red when unset at the underline's creation
    pf::CGFloat underLineH = 0;      // 2 when 0
    bool isShowTitleScale() const { return m_showTitleScale; }
    // Raises WqSegmentControllerException while the underline is on.
    void setIsShowTitleScale(bool on);
    pf::CGFloat titleScale = 0;  // 1.3 when 0
    bool isShowTitleGradient = false;
    unsigned titleColorGradientStyle = 0;  // 0: component interpolation, 1: fill from the left
    pf::CGFloat startR = 0, startG = 0, startB = 0;
    pf::CGFloat endR = 0, endG = 0, endB = 0;
    bool isShowTitleCover = false;
    pf::UIColorPtr coverColor;  // light grey when unset at the cover's creation
    pf::CGFloat coverCornerRadius = 0;
    std::vector<std::shared_ptr<pf::UIView>> titleViews;  // custom title views, or none

    // The flags as the block configurators see them, without the combination checks.
    bool* showUnderLineSlot() { return &m_showUnderLine; }
    bool* showTitleScaleSlot() { return &m_showTitleScale; }

    // ----- the views (in the controller's strip; null while the effect is off) -----
    // The controller's underline view, given its colour (underLineColor, else red) on the first
    // request.
    pf::UIView* underLine(WqSegmentController& controller);
    // Made at the bottom of the strip on the first request (coverColor, else light grey, and
    // the corner radius).
    pf::UIView* coverView(WqSegmentController& controller);

    // ----- colours -----
    // With the gradient on in style 0, the start and end colours stand for the controller's
    // unselected and selected colours; null otherwise.
    pf::UIColorPtr gradientNorColor() const;
    pf::UIColorPtr gradientSelColor() const;

    // ----- the steps -----
    // First appearance: a gradient of style 0 without an end colour ends in red.
    void setUp();
    // A title was chosen and the strip centred on it: `chosen` is its label or custom view,
    // `labels` every text label.
    void didSelectTitle(WqSegmentController& controller, pf::UIView& chosen,
                        const std::vector<std::shared_ptr<WqDisplayTitleLabel>>& labels);
    // The pages scrolled to `offset` (page width W); `left` is the title of the page at the
    // left, `right` the next one (null past the last); `lastOffsetX` the previous offset.
    void didScrollPages(WqSegmentController& controller, pf::CGFloat offset, pf::CGFloat W, pf::UIView& left,
                        pf::UIView* right, pf::CGFloat lastOffsetX, bool isClickTitle);

    // The width of a title's text in the controller's font (0 for custom views).
    static pf::CGFloat textWidth(WqSegmentController& controller, const pf::UIView& title);

private:
    bool m_showUnderLine = false;
    bool m_showTitleScale = false;
    std::weak_ptr<pf::UIView> m_underLine;
    std::weak_ptr<pf::UIView> m_cover;
};

// The controller's effects, made on first request and kept with it. A controller whose effects
// were never requested (no configurator, setter or custom views) runs without any.
WqSegmentTitleEffects& titleEffects(WqSegmentController& controller);
// The effects when they were requested; null otherwise.
WqSegmentTitleEffects* titleEffectsIfSetUp(const WqSegmentController& controller);

// ----- block configurators: each calls its block at once with the settings in place -----
// The strip colour, title colours and font take the slots' values (an untouched slot brings the
// default back); an existing strip keeps its background until it is set through the controller.
void setUpTitleEffect(WqSegmentController& controller, const WqTitleEffectBlock& block);
void setUpUnderLineEffect(WqSegmentController& controller,
                          const std::function<void(bool* isShowUnderLine, bool* isDelayScroll, pf::CGFloat* underLineH,
                                                   pf::CGFloat* underLineW, pf::UIColorPtr& underLineColor)>& block);
void setUpTitleScale(WqSegmentController& controller,
                     const std::function<void(bool* isShowTitleScale, pf::CGFloat* titleScale)>& block);
void setUpCoverEffect(WqSegmentController& controller,
                      const std::function<void(bool* isShowTitleCover, pf::UIColorPtr& coverColor,
                                               pf::CGFloat* coverCornerRadius)>& block);
void setUpTitleGradient(WqSegmentController& controller,
                        const std::function<void(bool* isShowTitleGradient, unsigned* style, pf::CGFloat* startR,
                                                 pf::CGFloat* startG, pf::CGFloat* startB, pf::CGFloat* endR,
                                                 pf::CGFloat* endG, pf::CGFloat* endB)>& block);
// Custom title views of one size, one per child (the first n of the array). Raises
// WqSegmentControllerException while the scale, gradient or cover effect is on.
void setTitleViewArrayWith(WqSegmentController& controller, const std::vector<std::shared_ptr<pf::UIView>>& views,
                           pf::CGSize size);

}  // namespace vk
