#pragma once
// The launch advertisement: a full-screen picture over the window (scaled to fit the screen,
// on the view's own background, which is all it shows until the picture has come) with a skip
// button that counts the seconds left ("5 跳过", "4 跳过", ...). It ends on its own when the
// time is up, when the skip button is tapped, or at once when its picture cannot be loaded (no
// counting down over nothing); a tap on the picture reports the tap instead. Whoever shows it
// removes it (`dismiss` fades it out). Its countdown runs on the main run loop and dies with
// the view.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"

namespace home {

class LaunchADView : public pf::UIView {
    PF_OBJECT(LaunchADView, pf::UIView)
public:
    // From the interface file "LaunchADView", sized to `frame`.
    static std::shared_ptr<LaunchADView> create(const pf::CGRect& frame);

    std::weak_ptr<pf::UIImageView> imageView;
    std::weak_ptr<pf::UIButton> skipButton;

    // Time up, skip, or a picture that could not be loaded.
    std::function<void()> onFinish;
    // The picture was tapped.
    std::function<void()> onTap;

    // Loads the picture and starts the countdown of `seconds`.
    void start(const std::string& pictureAddress, int seconds);
    // Fades the view out over kRemoveSeconds and removes it from its superview.
    void dismiss();

    int secondsLeft() const { return m_secondsLeft; }
    bool isFinished() const { return m_finished; }

    static constexpr int kDurationSeconds = 5;
    static constexpr double kRemoveSeconds = 0.3;
    static std::string skipTitle(int seconds);

private:
    void tick();
    void finish();
    void tapped();
    void stopCountdown();
    int m_secondsLeft = 0;
    bool m_finished = false;
    std::shared_ptr<pf::Timer> m_countdown;
};

}  // namespace home
