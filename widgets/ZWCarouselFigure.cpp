#include "widgets/ZWCarouselFigure.h"

#include <algorithm>
#include <cmath>

#include "kit/core/NSMutableArray+SafeAdd.h"
#include "kit/ui/UIImage+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"

namespace vk {

void ZWCarouselFigure::declareClass(pf::ClassBuilder<ZWCarouselFigure>&) {}

ZWCarouselFigure::ZWCarouselFigure() { aDecoderAction(); }

ZWCarouselFigure::~ZWCarouselFigure() {
    if (m_timer) m_timer->invalidate();
    if (m_moveTimer) m_moveTimer->invalidate();
}

std::shared_ptr<ZWCarouselFigure> ZWCarouselFigure::create(const pf::CGRect& frame) {
    auto banner = pf::make<ZWCarouselFigure>();
    banner->setFrame(frame);
    banner->commonAction();
    return banner;
}

void ZWCarouselFigure::adoptAsDelegate() {
    auto me = self<ZWCarouselFigure>();
    setDelegate(std::shared_ptr<pf::UIScrollViewDelegate>(me, me.get()));
}

void ZWCarouselFigure::commonAction() {
    m_isADecoder = false;
    m_imageArrayIndex = 1;
    bounces = false;
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
    pagingEnabled = true;
    setContentSize({3 * W(), H()});
    setContentOffset({W(), 0});
    adoptAsDelegate();
    makeSlots(pf::UIViewContentMode::ScaleToFill);
    m_isTimeUp = m_isTwoImage = m_isURLImage = false;
}

void ZWCarouselFigure::aDecoderAction() {
    m_isADecoder = true;
    m_imageArrayIndex = 1;
    bounces = false;
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
    pagingEnabled = true;
    m_isTimeUp = m_isTwoImage = m_isURLImage = false;
    m_bitmapImage = vk::image(kPlaceholderName);
}

void ZWCarouselFigure::frameAction() {
    layoutIfNeeded();
    adoptAsDelegate();
    setContentSize({3 * W(), H()});
    setContentOffset({W(), 0});
    if (!m_leftImageView) makeSlots(pf::UIViewContentMode::ScaleAspectFit);
}

void ZWCarouselFigure::makeSlots(pf::UIViewContentMode mode) {
    auto slot = [&](pf::CGFloat x) {
        auto v = pf::make<pf::UIImageView>(pf::CGRect{x, 0, W(), H()});
        v->setContentMode(mode);
        if (m_bitmapImage) v->setImage(m_bitmapImage);
        addSubview(v);
        return v;
    };
    m_leftImageView = slot(0);
    m_centerImageView = slot(W());
    m_rightImageView = slot(2 * W());
}

void ZWCarouselFigure::layoutSubviews() {
    pf::UIScrollView::layoutSubviews();
    followWidth();
}

void ZWCarouselFigure::followWidth() {
    if (!m_centerImageView) return;
    const pf::CGFloat was = m_centerImageView->frame().width();
    if (was == W() && m_centerImageView->frame().height() == H()) return;
    // The page shown stays the page shown; a single picture's banner keeps one page of content.
    const bool single = contentSize().width < 2 * was;
    const pf::CGFloat page = was > 0 ? std::round(contentOffset().x / was) : 1;
    m_leftImageView->setFrame({0, 0, W(), H()});
    m_centerImageView->setFrame({W(), 0, W(), H()});
    m_rightImageView->setFrame({2 * W(), 0, W(), H()});
    setContentSize({single ? W() : 3 * W(), H()});
    setContentOffset({single ? 0 : page * W(), 0});
    if (m_pageControl) {
        pf::CGRect dots = m_pageControl->frame();
        dots.origin.x = m_isURLImage ? (W() - dots.width()) / 2 : W() - dots.width();
        m_pageControl->setFrame(dots);
    }
}

void ZWCarouselFigure::setBitmapImage(pf::UIImagePtr image) {
    m_bitmapImage = std::move(image);
    for (auto* slot : {m_leftImageView.get(), m_centerImageView.get(), m_rightImageView.get()})
        if (slot) slot->setImage(m_bitmapImage);
}

void ZWCarouselFigure::fill(pf::UIImageView& slot, const pf::Value& item) {
    if (item.isString()) pf::setImageWithURL(slot, item.text(), m_bitmapImage);
    else slot.setImage(item.as<pf::UIImage>());
}

void ZWCarouselFigure::setImageArray(const pf::Array& images) { setPictures(images, false); }
void ZWCarouselFigure::setSd_URLArray(const pf::Array& urls) { setPictures(urls, true); }

void ZWCarouselFigure::setPictures(const pf::Array& list, bool urls) {
    if (list.empty()) return;
    pf::CGFloat d = 0;
    if (m_isADecoder) {
        frameAction();
        d = 20;
    }
    if (urls) m_isURLImage = true;
    const auto n = static_cast<pf::NSInteger>(list.size());
    startAtTheFirstPicture();
    if (m_pageControl) m_pageControl->removeFromSuperview();
    m_pageControl = pf::make<pf::UIPageControl>();
    m_pageControl->setNumberOfPages(n);
    m_pageControl->setCurrentPage(0);
    m_pageControl->setEnabled(false);
    const pf::CGFloat dotsW = 20.0 * static_cast<pf::CGFloat>(n);
    m_pageControl->setFrame({urls ? (W() - dotsW) / 2 : W() - dotsW, frame().y() + H() - 20 + d, dotsW, 20});
    std::weak_ptr<ZWCarouselFigure> weak = self<ZWCarouselFigure>();
    pf::RunLoop::main().performAfter(urls ? 0.0 : static_cast<double>(0.1f), [weak] {
        if (auto me = weak.lock()) me->addPageControl();
    });

    if (n == 1) {
        fill(*m_leftImageView, list.at(0));
        setContentSize({W(), H()});
        setContentOffset({0, 0}, false);
        if (m_timer) m_timer->invalidate();
        m_timer.reset();
        m_imageArray = pf::Array();
        return;
    }
    pf::Array working = list.shallowCopy();
    if (n == 2) {
        setSafeObjct(working, list.at(0));
        setSafeObjct(working, list.at(1));
        m_isTwoImage = true;
    }
    setContentSize({3 * W(), H()});
    setContentOffset({W(), 0}, false);
    restartCountdown();
    const pf::Value last = working.at(working.size() - 1);
    working.removeAt(working.size() - 1);
    working.insert(0, last);
    m_imageArray = working;
    fill(*m_leftImageView, working.at(0));
    fill(*m_centerImageView, working.at(1));
    fill(*m_rightImageView, working.at(2));
}

// A banner given new pictures (a reused cell configured again) starts like a new one: whatever
// page it had reached, a move still running (the timer's scroll and the one-shot that would
// complete it, or a swipe's deceleration) and the two-picture ring of an earlier list are
// dropped, so the index, the slots and the dots all start at the first picture together.
void ZWCarouselFigure::startAtTheFirstPicture() {
    stopScrolling();
    if (m_moveTimer) m_moveTimer->invalidate();
    m_moveTimer.reset();
    m_isTimeUp = false;
    m_imageArrayIndex = 1;
    m_isTwoImage = false;
}

// The first picture gets a full interval; a timer stopped by an earlier single picture runs again.
void ZWCarouselFigure::restartCountdown() {
    if (m_carouselTime <= 0) return;
    if (m_timer && m_timer->isValid()) m_timer->setFireDate(pf::RunLoop::main().now() + m_carouselTime);
    else setCarouselTime(m_carouselTime);
}

void ZWCarouselFigure::addPageControl() {
    if (auto* parent = superview(); parent && m_pageControl) parent->addSubview(m_pageControl);
}

void ZWCarouselFigure::scrollViewDidEndDecelerating(pf::UIScrollView&) {
    const auto m = static_cast<std::int64_t>(m_imageArray.size());
    if (m == 0) return;  // one picture (or none): nothing moves
    std::int64_t i = m_imageArrayIndex;
    const pf::CGFloat x = contentOffset().x;
    if (x == 0) i = i <= 0 ? m - 1 : i - 1;
    else if (x == 2 * W()) i = i + 1 > m - 1 ? 0 : i + 1;
    else return;
    m_imageArrayIndex = i;
    const std::int64_t prev = i == 0 ? m - 1 : i - 1;
    const std::int64_t next = i == m - 1 ? 0 : i + 1;
    if (m_pageControl) m_pageControl->setCurrentPage(m_isTwoImage ? (i % 2 ? 0 : 1) : prev);
    fill(*m_leftImageView, m_imageArray.at(static_cast<std::size_t>(prev)));
    fill(*m_centerImageView, m_imageArray.at(static_cast<std::size_t>(i)));
    fill(*m_rightImageView, m_imageArray.at(static_cast<std::size_t>(next)));
    setContentOffset({W(), 0});
    // A move the user made restarts the countdown: the next advance is a full interval away.
    if (!m_isTimeUp && m_timer && m_timer->isValid())
        m_timer->setFireDate(pf::RunLoop::main().now() + m_carouselTime);
    m_isTimeUp = false;
}

void ZWCarouselFigure::setCarouselTime(double seconds) {
    m_carouselTime = seconds;
    if (m_timer) m_timer->invalidate();
    if (seconds <= 0) {
        m_timer.reset();
        return;
    }
    m_timer = pf::Timer::create<ZWCarouselFigure>(seconds, true, self<ZWCarouselFigure>(),
                                                  [](ZWCarouselFigure& me, pf::Timer&) { me.andTimeAction(); });
    pf::RunLoop::main().addTimer(m_timer, pf::RunLoopMode::Default);
}

void ZWCarouselFigure::andTimeAction() {
    setContentOffset({2 * W(), 0}, true);
    m_isTimeUp = true;
    std::weak_ptr<ZWCarouselFigure> weak = self<ZWCarouselFigure>();
    if (m_moveTimer) m_moveTimer->invalidate();
    m_moveTimer = pf::RunLoop::main().performAfter(static_cast<double>(0.4f), [weak] {
        if (auto me = weak.lock()) me->scrollViewDidEndDecelerating(*me);
    });
}

void ZWCarouselFigure::addTouchImageActionBlock(std::function<void(std::int64_t)> block) {
    std::weak_ptr<ZWCarouselFigure> weak = self<ZWCarouselFigure>();
    m_block = [weak, block = std::move(block)] {
        auto me = weak.lock();
        if (!me || !block) return;
        const auto m = static_cast<std::int64_t>(me->m_imageArray.size());
        const std::int64_t i = me->m_imageArrayIndex;
        std::int64_t k = (i > 0 ? i : m) - 1;
        if (me->m_isTwoImage) k %= 2;
        if (m == 0) k = 0;  // a single picture
        block(k);
    };
}

// A finger that lands while a page move runs (the timer's scroll before its one-shot, or a
// swipe's deceleration) stops the content between two pages, where the move would never be
// completed and the index would still name the page the move left. The banner comes to rest on
// the page mostly shown, completing the move when that is the new page, so the tap reports the
// picture the user sees.
void ZWCarouselFigure::settleOnShownPage() {
    if (m_imageArray.empty() || W() <= 0) return;
    if (contentOffset().x == W() && !(m_moveTimer && m_moveTimer->isValid())) return;
    stopScrolling();
    if (m_moveTimer) m_moveTimer->invalidate();
    m_moveTimer.reset();
    const pf::CGFloat page = std::clamp(std::round(contentOffset().x / W()), 0.0, 2.0);
    setContentOffset({page * W(), 0});
    if (page != 1) scrollViewDidEndDecelerating(*this);
    m_isTimeUp = false;
}

void ZWCarouselFigure::touchesBegan(const pf::UITouchList&, pf::UIEvent*) {
    settleOnShownPage();
    if (m_block) m_block();
}

}  // namespace vk
