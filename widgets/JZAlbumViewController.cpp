/*
 * Provides a full-screen photo pager. PhotoProgressOverlay draws a ring with a pie that grows with
 * download progress. Each PhotoView is one zoomable page: a scroll view around an image view,
 * filled from a URL (with the overlay until the load completes) or from an image value, with
 * gestures for closing and zooming. Building a page takes build, then its content, then
 * finishBuild. JZAlbumViewController pages horizontally through m_imgArr, creating PhotoViews
 * lazily into m_subViewList: the current page and its neighbours when the index is set, and the
 * settled page after a swipe. It keeps an "n/count" label and dismisses itself when a page reports
 * a single tap.
 */
#include "widgets/JZAlbumViewController.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "kit/core/VkDebugLog.h"
#include "kit/ui/UIImage+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIScreen.h"

namespace vk {

// ----- PhotoProgressOverlay -----

void PhotoProgressOverlay::declareClass(pf::ClassBuilder<PhotoProgressOverlay>&) {}

// Fixed at 80×80; touches are disabled so they fall through to the page beneath.
PhotoProgressOverlay::PhotoProgressOverlay() : pf::UIView(pf::CGRect{0, 0, 80, 80}) {
    setBackgroundColor(pf::UIColor::colorWithWhite(0, 0.7));
    layer()->setCornerRadius(8);
    setUserInteractionEnabled(false);
}

void PhotoProgressOverlay::setProgress(float progress) {
    // NaN or infinite progress becomes 0, and anything else is clamped, so 1.7 draws as full.
    m_progress = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
    setNeedsDisplay();
}

void PhotoProgressOverlay::drawContent(pf::CGContext& context) {
    // Inset 20 on each side: a 40-point circle inside the 80-point square.
    const pf::CGRect ring{20, 20, bounds().size.width - 40, bounds().size.height - 40};
    context.setStrokeColor(pf::UIColor::whiteColor().get());
    context.setLineWidth(2);
    context.strokeEllipse(ring);
    if (m_progress <= 0) return;
    const double start = -pf::kPi / 2;
    context.setFillColor(pf::UIColor::whiteColor().get());
    context.beginPath();
    context.moveTo(ring.midX(), ring.midY());
    // The pie starts at −π/2 and sweeps 2π·progress, so 0.25 fills a quarter; its radius is 17, 3
    // less than the ring's, leaving a gap.
    context.addArc(ring.midX(), ring.midY(), ring.size.width / 2 - 3, start, start + 2 * pf::kPi * m_progress, false);
    context.closePath();
    context.fillPath();
}

// ----- PhotoView -----

void PhotoView::declareClass(pf::ClassBuilder<PhotoView>&) {}

PhotoView::PhotoView() = default;

// The image view is created but not added; finishBuild adds it after the content is set, so a page
// needs build, content, then finishBuild in that order.
void PhotoView::build(const pf::CGRect& frame) {
    setFrame(frame);
    m_scrollView = pf::make<pf::UIScrollView>(bounds());
    auto me = self<PhotoView>();
    // Aliasing pointer: the scroll view's delegate shares the page's own ownership.
    m_scrollView->setDelegate(std::shared_ptr<pf::UIScrollViewDelegate>(me, me.get()));
    m_scrollView->minimumZoomScale = 1.0;
    m_scrollView->maximumZoomScale = 3.0;
    m_scrollView->showsHorizontalScrollIndicator = false;
    m_scrollView->showsVerticalScrollIndicator = false;
    addSubview(m_scrollView);
    m_imageView = pf::make<pf::UIImageView>(bounds());
    m_imageView->setContentMode(pf::UIViewContentMode::ScaleAspectFit);
}

std::shared_ptr<PhotoView> PhotoView::withPhotoUrl(const pf::CGRect& frame, const std::string& url) {
    auto page = pf::make<PhotoView>();
    page->build(frame);
    page->loadUrl(url);
    page->finishBuild();
    return page;
}

std::shared_ptr<PhotoView> PhotoView::withPhotoImage(const pf::CGRect& frame, const pf::Value& image) {
    auto page = pf::make<PhotoView>();
    page->build(frame);
    page->m_imageView->setImage(image.as<pf::UIImage>());  // anything else: an empty page
    page->finishBuild();
    return page;
}

void PhotoView::finishBuild() {
    // Interaction is enabled so the gestures attached below reach the image view.
    m_imageView->setUserInteractionEnabled(true);
    m_scrollView->addSubview(m_imageView);
    std::weak_ptr<PhotoView> weak = self<PhotoView>();
    auto single = pf::make<pf::UITapGestureRecognizer>();
    single->numberOfTapsRequired = 1;
    single->numberOfTouchesRequired = 1;
    single->addAction([weak](pf::UIGestureRecognizer& g) {
        if (auto p = weak.lock()) p->handleSingleTap(g);
    });
    auto twice = pf::make<pf::UITapGestureRecognizer>();
    twice->numberOfTapsRequired = 2;
    twice->addAction([weak](pf::UIGestureRecognizer& g) {
        if (auto p = weak.lock()) p->handleDoubleTap(g);
    });
    auto twoFingers = pf::make<pf::UITapGestureRecognizer>();
    twoFingers->numberOfTouchesRequired = 2;
    twoFingers->addAction([weak](pf::UIGestureRecognizer& g) {
        if (auto p = weak.lock()) p->handleTwoFingerTap(g);
    });
    m_imageView->addGestureRecognizer(single);
    m_imageView->addGestureRecognizer(twice);
    m_imageView->addGestureRecognizer(twoFingers);
    // The single tap waits for the double tap to fail, so a double tap zooms without also closing
    // the pager.
    single->requireGestureRecognizerToFail(twice);
    m_scrollView->setZoomScale(1.0);
}

void PhotoView::loadUrl(const std::string& url) {
    auto& loader = pf::viewImageLoader();
    // The overlay appears only when the image is not already in the memory cache; `cached` is
    // captured so the completion knows there is nothing to fade.
    const bool cached = static_cast<bool>(loader.imageFromMemory(url));
    if (!cached) {
        m_hud = pf::make<PhotoProgressOverlay>();
        m_hud->setCenter({bounds().size.width / 2, bounds().size.height / 2});
        addSubview(m_hud);
    }
    std::weak_ptr<PhotoView> weak = self<PhotoView>();
    // Progress and completion both arrive on the main thread, so the overlay is only ever
    // touched there.
    pf::setImageWithURL(
        *m_imageView, url, vk::image(kPlaceholderName), pf::ImageOptions::None,
        [weak](std::uint64_t received, std::uint64_t expected) {
            auto p = weak.lock();
            // An unknown size (expected 0) is skipped to avoid dividing by zero; 512 of 2048 bytes
            // shows as 0.25.
            if (p && p->m_hud && expected > 0)
                p->m_hud->setProgress(static_cast<float>(received) / static_cast<float>(expected));
        },
        [weak, cached](const pf::ImagePtr&, const std::optional<pf::HttpError>&, pf::ImageCacheType, const std::string&) {
            VK_DEBUG_LOG("图片加载完成");
            auto p = weak.lock();
            // The error is not checked, so the overlay fades and is removed after a failed load
            // too.
            if (!p || cached || !p->m_hud) return;
            auto hud = p->m_hud;
            pf::UIView::animateWithDuration(
                0.3, [hud] { hud->setAlpha(0); },
                [hud](bool) { hud->removeFromSuperview(); });
        });
}

void PhotoView::handleSingleTap(pf::UIGestureRecognizer& tap) {
    VK_DEBUG_LOG("单击");
    auto* single = dynamic_cast<pf::UITapGestureRecognizer*>(&tap);
    // Acts only for the one-tap recognizer; the delegate then closes the pager.
    if (!single || single->numberOfTapsRequired != 1) return;
    if (auto d = delegate.lock()) d->TapHiddenPhotoView();
}

void PhotoView::handleDoubleTap(pf::UIGestureRecognizer& tap) {
    VK_DEBUG_LOG("双击");
    auto* twice = dynamic_cast<pf::UITapGestureRecognizer*>(&tap);
    if (!twice || twice->numberOfTapsRequired != 2) return;
    const double scale = m_scrollView->zoomScale();
    // At 1.0 the target is 2; otherwise it is half the current scale, so 3 becomes 1.5 and 2
    // becomes 1.
    const float target = static_cast<float>(scale == 1.0 ? 2 * scale : 0.5 * scale);
    m_scrollView->zoomToRect(zoomRectForScale(target, tap.locationInView(m_imageView.get())), true);
}

void PhotoView::handleTwoFingerTap(pf::UIGestureRecognizer& tap) {
    VK_DEBUG_LOG("2手指操作");
    const float target = static_cast<float>(0.5 * m_scrollView->zoomScale());
    m_scrollView->zoomToRect(zoomRectForScale(target, tap.locationInView(m_imageView.get())), true);
}

pf::CGRect PhotoView::zoomRectForScale(double scale, pf::CGPoint center) const {
    // The visible rect at the target scale, centred on the tap: a 320×480 scroll view at scale 2
    // gives 160×240.
    const double w = m_scrollView->frame().size.width / scale;
    const double h = m_scrollView->frame().size.height / scale;
    return {center.x - w / 2, center.y - h / 2, w, h};
}

pf::UIView* PhotoView::viewForZoomingInScrollView(pf::UIScrollView&) { return m_imageView.get(); }

void PhotoView::scrollViewDidEndZooming(pf::UIScrollView& scrollView, pf::UIView*, double scale) {
    // Sets a slightly different scale and then the reported one, both without animation, so the
    // view ends at the scale it reported.
    scrollView.setZoomScale(scale + 0.01, false);
    scrollView.setZoomScale(scale, false);
}

// ----- JZAlbumViewController -----

void JZAlbumViewController::declareClass(pf::ClassBuilder<JZAlbumViewController>&) {}

JZAlbumViewController::JZAlbumViewController() = default;

// Both sizes come from the main screen's bounds, not from this controller's view.
pf::CGFloat JZAlbumViewController::screenWidth() { return pf::UIScreen::mainScreen()->bounds().size.width; }
pf::CGFloat JZAlbumViewController::screenHeight() { return pf::UIScreen::mainScreen()->bounds().size.height; }

void JZAlbumViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    m_lastScale = 1.0;
    auto root = view();
    root->setBackgroundColor(pf::UIColor::blackColor());
    const pf::CGFloat W = screenWidth(), H = screenHeight();
    const auto count = m_imgArr.size();

    m_scrollView = pf::make<pf::UIScrollView>(pf::CGRect{0, 0, W, H});
    m_scrollView->pagingEnabled = true;
    m_scrollView->setUserInteractionEnabled(true);
    m_scrollView->showsHorizontalScrollIndicator = false;
    // One screen width per image; with no images the content is 0 wide.
    m_scrollView->setContentSize({static_cast<pf::CGFloat>(count) * W, H});
    auto me = self<JZAlbumViewController>();
    m_scrollView->setDelegate(std::shared_ptr<pf::UIScrollViewDelegate>(me, me.get()));
    m_scrollView->setContentOffset({0, 0});
    root->addSubview(m_scrollView);
    // One empty slot per image; loadPhote fills a slot the first time its page is needed.
    m_subViewList.assign(count, nullptr);

    m_sliderLabel = pf::make<pf::UILabel>(pf::CGRect{40, H - 113, 60, 30});
    m_sliderLabel->setBackgroundColor(pf::UIColor::clearColor());
    m_sliderLabel->setTextColor(pf::UIColor::whiteColor());
    char text[64];
    // Shows the 1-based index over the count: index 2 of 5 reads "3/5".
    std::snprintf(text, sizeof text, "%" PRId64 "/%zu", m_currentIndex + 1, count);
    m_sliderLabel->setText(text);
    root->addSubview(m_sliderLabel);

    if (count == 0) {
        // No page to tap: a tap anywhere closes the pager.
        std::weak_ptr<JZAlbumViewController> weak = me;
        auto tap = pf::make<pf::UITapGestureRecognizer>();
        tap->addAction([weak](pf::UIGestureRecognizer&) {
            if (auto p = weak.lock()) p->OnTapView();
        });
        root->addGestureRecognizer(tap);
    }
    // m_currentIndex may have been set before the view loaded; this applies it now that the scroll
    // view exists.
    setPicCurrentIndex(m_currentIndex);
}

void JZAlbumViewController::setPicCurrentIndex(std::int64_t index) {
    m_currentIndex = index;
    // Before viewDidLoad there is no scroll view, so only the index is stored and loadPhote
    // returns early.
    if (m_scrollView) m_scrollView->setContentOffset({static_cast<pf::CGFloat>(index) * screenWidth(), 0});
    // Loads the current page and both neighbours; loadPhote ignores indexes outside the list.
    loadPhote(index);
    loadPhote(index + 1);
    loadPhote(index - 1);
}

void JZAlbumViewController::loadPhote(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(m_subViewList.size()) || !m_scrollView) return;
    const auto i = static_cast<std::size_t>(index);
    // A page already loaded is kept, so repeated calls create nothing new.
    if (m_subViewList[i]) return;
    const pf::CGRect viewFrame = view()->frame();
    // Page i sits at i times the scroll view's width, sized to the controller's view.
    const pf::CGRect frame{static_cast<pf::CGFloat>(index) * m_scrollView->frame().size.width, 0,
                           viewFrame.size.width, viewFrame.size.height};
    const pf::Value item = m_imgArr.at(i);
    // String entries are treated as URLs and everything else as an image value.
    auto page = item.isString() ? PhotoView::withPhotoUrl(frame, item.text()) : PhotoView::withPhotoImage(frame, item);
    auto me = self<JZAlbumViewController>();
    // Aliasing pointer: the page's delegate shares the controller's own ownership.
    page->delegate = std::shared_ptr<PhotoViewDelegate>(me, me.get());
    m_scrollView->insertSubview(page, 0);
    m_subViewList[i] = page;
}

std::shared_ptr<PhotoView> JZAlbumViewController::pageAt(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(m_subViewList.size())) return nullptr;
    return m_subViewList[static_cast<std::size_t>(index)];
}

void JZAlbumViewController::scrollViewDidEndDecelerating(pf::UIScrollView& scrollView) {
    if (&scrollView != m_scrollView.get()) return;
    VK_DEBUG_LOG("scrollViewDidEndDecelerating");
    // A 1-based page number from the offset, truncated: offset 640 with width 320 gives 3, so
    // index 2 is loaded if missing.
    const auto page = static_cast<std::int32_t>(scrollView.contentOffset().x / screenWidth() + 1.0);
    loadPhote(page - 1);
    char text[64];
    std::snprintf(text, sizeof text, "%d/%zu", page, m_imgArr.size());
    m_sliderLabel->setText(text);
}

void JZAlbumViewController::TapHiddenPhotoView() { dismissViewControllerAnimated(true); }

void JZAlbumViewController::OnTapView() { dismissViewControllerAnimated(true); }

bool JZAlbumViewController::cancelOperation() {
    // When not presented the key is left for others.
    if (!presentingViewController()) return false;
    // While it slides in or out the key changes nothing, and goes to nothing behind it either.
    if (isAppeared()) dismissViewControllerAnimated(true);
    return true;
}

void JZAlbumViewController::pinGes(pf::UIPinchGestureRecognizer& pinch) {
    // Resets the baseline at the start of each pinch so s starts from 1.
    if (pinch.state() == pf::UIGestureRecognizerState::Began) m_lastScale = 1.0;
    // Step factor from the change since the last callback: scale 1.0 then 1.1 gives s = 1.1, and
    // then 1.2 gives 1.1 again.
    const double s = 1.0 - (m_lastScale - pinch.scale);
    m_lastScale = pinch.scale;
    if (m_scrollView)
        m_scrollView->setContentSize({static_cast<pf::CGFloat>(m_imgArr.size()) * screenWidth(),
                                      screenHeight() * m_lastScale});
    char text[96];
    std::snprintf(text, sizeof text, "scale:%f   lastScale:%f", s, m_lastScale);
    VK_DEBUG_LOG(text);
    // Compounds each step onto the gesture view's current transform.
    if (auto* v = pinch.view()) v->setTransform(v->transform().scaled(s, s));
}

}  // namespace vk
