#pragma once
// An endless paging picture banner. Only three image views exist (left, centre, right, at x 0,
// W and 2W, W being the banner's width whenever it changes); after every page move they are refilled so the centre one is shown again. Page
// dots show the position, an optional repeating timer advances one page per interval (in the
// run loop's default mode only, so it pauses while the user drags), and a touch reports the
// index of the picture shown. Pictures are images or addresses loaded through the image loader
// with the placeholder picture meanwhile.
//
// The timer holds the banner weakly and stops when the banner goes away; a second interval
// replaces the first timer. The tap block runs on every touch-down, also at the start of a
// swipe. New pictures (a reused banner) start at the first picture like a new banner, and a
// touch during a page move settles on the page mostly shown first, so the index reported is
// always that of the picture shown.
#include <functional>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Value.h"
#include "platform/ui/UIControls.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"

namespace vk {

class ZWCarouselFigure : public pf::UIScrollView, public pf::UIScrollViewDelegate {
    PF_OBJECT(ZWCarouselFigure, pf::UIScrollView)
public:
    // As made from an interface file: the slots come with the first pictures, sized from the
    // frame the banner has by then.
    ZWCarouselFigure();
    ~ZWCarouselFigure() override;
    // As made in code (initWithFrame:).
    static std::shared_ptr<ZWCarouselFigure> create(const pf::CGRect& frame);

    // The placeholder; setting it puts it into all three slots at once.
    const pf::UIImagePtr& bitmapImage() const { return m_bitmapImage; }
    void setBitmapImage(pf::UIImagePtr image);
    // Pictures in memory, or picture addresses (texts). An empty list changes nothing.
    void setImageArray(const pf::Array& images);
    void setSd_URLArray(const pf::Array& urls);
    // Starts the repeating auto-advance timer (replacing any earlier one).
    void setCarouselTime(double seconds);
    // `block` receives the index, in the caller's list, of the picture shown.
    void addTouchImageActionBlock(std::function<void(std::int64_t)> block);

    pf::UIPageControl* pageControl() const { return m_pageControl.get(); }
    pf::UIImageView* leftImageView() const { return m_leftImageView.get(); }
    pf::UIImageView* centerImageView() const { return m_centerImageView.get(); }
    pf::UIImageView* rightImageView() const { return m_rightImageView.get(); }
    std::int64_t imageArrayIndex() const { return m_imageArrayIndex; }
    bool isTwoImage() const { return m_isTwoImage; }
    bool isURLImage() const { return m_isURLImage; }
    bool isADecoder() const { return m_isADecoder; }
    const pf::Array& imageArray() const { return m_imageArray; }
    double carouselTime() const { return m_carouselTime; }
    const std::shared_ptr<pf::Timer>& timer() const { return m_timer; }

    // A page move came to an end (after a swipe, or the timer's one-shot).
    void scrollViewDidEndDecelerating(pf::UIScrollView& scrollView) override;
    // One timer tick: scroll to the right page; the move is completed 0.4 s later.
    void andTimeAction();
    void touchesBegan(const pf::UITouchList& touches, pf::UIEvent* event) override;
    // The slots, the content and the page dots follow the banner's width whenever it changes
    // (a cell laid out narrower first and widened to the screen afterwards).
    void layoutSubviews() override;

    static constexpr const char* kPlaceholderName = "carousel_placeholder.png";

private:
    void commonAction();
    void aDecoderAction();
    void frameAction();
    void followWidth();
    void makeSlots(pf::UIViewContentMode mode);
    void addPageControl();
    void setPictures(const pf::Array& list, bool urls);
    void startAtTheFirstPicture();
    void restartCountdown();
    void settleOnShownPage();
    void fill(pf::UIImageView& slot, const pf::Value& item);
    void adoptAsDelegate();
    pf::CGFloat W() const { return frame().size.width; }
    pf::CGFloat H() const { return frame().size.height; }

    std::shared_ptr<pf::UIPageControl> m_pageControl;
    std::shared_ptr<pf::UIImageView> m_leftImageView, m_centerImageView, m_rightImageView;
    std::int64_t m_imageArrayIndex = 1;
    bool m_isTwoImage = false;
    std::shared_ptr<pf::Timer> m_timer;
    std::shared_ptr<pf::Timer> m_moveTimer;
    bool m_isTimeUp = false;
    std::function<void()> m_block;
    bool m_isURLImage = false;
    bool m_isADecoder = false;
    pf::UIImagePtr m_bitmapImage;
    pf::Array m_imageArray;
    double m_carouselTime = 0;
};

}  // namespace vk
