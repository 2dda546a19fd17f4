#pragma once
// Short text messages in one shared, text-only progress overlay that takes itself away after a
// time that grows with the text's length (0.3 s plus 0.06 s per character, at most 0.5 s).
// The usual use: IndicatorHelper::sharedInstance().message(text); ...show(). A new message
// replaces the text of the one on screen. Main thread.
#include <memory>
#include <string_view>

#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIControls.h"

namespace vk {

class IndicatorHelper {
public:
    static IndicatorHelper& sharedInstance();
    // The one overlay, made on first use with the main screen's bounds.
    static std::shared_ptr<pf::ProgressOverlay> progressOverlay();
    static std::shared_ptr<pf::ProgressOverlay> indicatorView() { return progressOverlay(); }
    // A new gray spinner that hides when stopped; not started.
    static std::shared_ptr<pf::UIActivityIndicatorView> originalIndicator();

    // The overlay in text mode with the text, letting touches through, on top of the visible
    // screen (the last presented controller's view).
    std::shared_ptr<pf::ProgressOverlay> message(std::string_view text);
    // The overlay moved into the given view instead.
    std::shared_ptr<pf::ProgressOverlay> inView(pf::UIView& view);
    // Shows the overlay and hides it after displayDurationForString of its text.
    std::shared_ptr<pf::ProgressOverlay> show();
    // min(0.3 + 0.06 x length, 0.5) seconds, the length in UTF-16 units.
    static double displayDurationForString(std::string_view text);
    // Adds the view to the visible screen's view.
    static void bringViewToFront(const std::shared_ptr<pf::UIView>& view);

private:
    IndicatorHelper() = default;
};

}  // namespace vk
