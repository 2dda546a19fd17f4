/*
 * Drives one lazily made overlay shared by all callers. message configures it and puts it on the
 * top-most controller's view, and inView moves it elsewhere. show displays it and schedules a hide
 * timed from its current text.
 */
#include "kit/ui/IndicatorHelper.h"

#include <algorithm>

#include "kit/core/VkCommon.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"

namespace vk {

IndicatorHelper& IndicatorHelper::sharedInstance() {
    static IndicatorHelper helper;
    return helper;
}

std::shared_ptr<pf::ProgressOverlay> IndicatorHelper::progressOverlay() {
    // The overlay is built once, sized to the main screen as it was at first use.
    static const std::shared_ptr<pf::ProgressOverlay> overlay = [] {
        auto o = pf::make<pf::ProgressOverlay>();
        o->setFrame(pf::UIScreen::mainScreen()->bounds());
        return o;
    }();
    return overlay;
}

std::shared_ptr<pf::UIActivityIndicatorView> IndicatorHelper::originalIndicator() {
    auto spinner = pf::make<pf::UIActivityIndicatorView>(pf::UIActivityIndicatorViewStyle::Gray);
    spinner->hidesWhenStopped = true;
    return spinner;
}

std::shared_ptr<pf::ProgressOverlay> IndicatorHelper::message(std::string_view text) {
    auto overlay = progressOverlay();
    overlay->setUserInteractionEnabled(false);
    overlay->setMode(pf::ProgressOverlayMode::Text);
    overlay->setLabelText(std::string(text));
    bringViewToFront(overlay);
    return overlay;
}

std::shared_ptr<pf::ProgressOverlay> IndicatorHelper::inView(pf::UIView& view) {
    auto overlay = progressOverlay();
    view.addSubview(overlay);
    return overlay;
}

std::shared_ptr<pf::ProgressOverlay> IndicatorHelper::show() {
    auto overlay = progressOverlay();
    overlay->show(true);
    // Example: a text of 2 units hides after 0.3 + 0.12 = 0.42 s. From 4 units on, 0.54 s and
    // above are clipped to 0.5 s.
    overlay->hide(true, displayDurationForString(overlay->labelText()));
    return overlay;
}

double IndicatorHelper::displayDurationForString(std::string_view text) {
    const float length = static_cast<float>(pf::utf16Length(text));
    return std::min(0.3 + 0.06 * length, 0.5);
}

void IndicatorHelper::bringViewToFront(const std::shared_ptr<pf::UIView>& view) {
    if (!view) return;
    // With no top-most controller, the view is left where it was.
    if (auto top = VkCommon::topMostController()) top->view()->addSubview(view);
}

}  // namespace vk
