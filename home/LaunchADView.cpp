/*
 * Shows a launch advertisement: a remote picture with a skip button whose title counts down once a
 * second. create builds the view from its interface file, start wires the skip button, the picture
 * tap, the image load and the timer, and dismiss fades the view out and removes it. Skipping, a
 * countdown reaching zero or a failed picture report through onFinish; a tap on the picture
 * reports through onTap. m_finished makes sure only the first of these ever calls back.
 */
#include "home/LaunchADView.h"

#include "platform/ui/InterfaceFile.h"
#include "app/AccountForms.h"
#include "kit/ui/UIControl+Vk.h"
#include "kit/ui/UIView+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"

namespace home {

void LaunchADView::declareClass(pf::ClassBuilder<LaunchADView>& c) {
    app::declareOutlet(c, "imageView", "UIImageView", &LaunchADView::imageView);
    app::declareOutlet(c, "skipButton", "UIButton", &LaunchADView::skipButton);
}

std::shared_ptr<LaunchADView> LaunchADView::create(const pf::CGRect& frame) {
    // Without an interface file the plain view has no outlets, so start skips the button and
    // picture parts.
    auto view = std::dynamic_pointer_cast<LaunchADView>(pf::loadViewWithOwnOutlets(staticClass().name()));
    if (!view) view = pf::make<LaunchADView>();
    view->setFrame(frame);
    return view;
}

std::string LaunchADView::skipTitle(int seconds) { return std::to_string(seconds) + " 跳过"; }

void LaunchADView::start(const std::string& pictureAddress, int seconds) {
    m_secondsLeft = seconds;
    // The handlers hold the view weakly, so they never keep it alive.
    std::weak_ptr<LaunchADView> weak = weakSelf<LaunchADView>();
    if (auto button = skipButton.lock()) {
        button->setTitle(skipTitle(seconds));
        vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak](pf::UIControl&) {
            if (auto self = weak.lock()) self->finish();
        });
    }
    if (auto picture = imageView.lock()) {
        picture->setUserInteractionEnabled(true);
        vk::addTapGestureWithBlock(*picture, [weak] {
            if (auto self = weak.lock()) self->tapped();
        });
        pf::setImageWithURL(*picture, pictureAddress, nullptr, pf::ImageOptions::None, {},
                            [weak](const pf::ImagePtr& image, const std::optional<pf::HttpError>&, pf::ImageCacheType,
                                   const std::string&) {
                                auto self = weak.lock();
                                if (self && !image) self->finish();
                            });
    }
    if (m_finished) return;  // the picture failed at once (a bad address)
    // With seconds 5 the ticks show 4, 3, 2 and 1, and the fifth tick calls finish.
    m_countdown = pf::Timer::create<LaunchADView>(1.0, true, self<LaunchADView>(),
                                                  [](LaunchADView& view, pf::Timer&) { view.tick(); });
    pf::RunLoop::main().addTimer(m_countdown, pf::RunLoopMode::Common);
}

void LaunchADView::tick() {
    if (m_finished) return;
    --m_secondsLeft;
    if (m_secondsLeft <= 0) {
        finish();
        return;
    }
    if (auto button = skipButton.lock()) button->setTitle(skipTitle(m_secondsLeft));
}

void LaunchADView::stopCountdown() {
    if (m_countdown) m_countdown->invalidate();
    m_countdown.reset();
}

void LaunchADView::finish() {
    if (m_finished) return;
    m_finished = true;
    stopCountdown();
    // The handler is copied first, so it can clear onFinish while it runs.
    if (auto done = onFinish) done();
}

void LaunchADView::tapped() {
    if (m_finished) return;
    // After a tap, a later skip or the countdown's end no longer calls onFinish.
    m_finished = true;
    stopCountdown();
    if (auto tap = onTap) tap();
}

void LaunchADView::dismiss() {
    stopCountdown();
    // The view holds itself strongly until the fade is done, even if its owner lets go.
    auto keep = self<LaunchADView>();
    pf::UIView::animateWithDuration(
        kRemoveSeconds, [keep] { keep->setAlpha(0); }, [keep](bool) { keep->removeFromSuperview(); });
}

}  // namespace home
