#pragma once
// The envelope sprite of the game: the envelope picture between two sparkling animations.
// Loaded from its interface file; tapping it is the game.
#include <memory>

#include "platform/ui/UIImageView.h"

namespace home {

class SpiritView : public pf::UIView {
    PF_OBJECT(SpiritView, pf::UIView)
public:
    // The sprite from the interface file "SpiritView" (a plain sprite when the file is missing).
    static std::shared_ptr<SpiritView> loadXib();

    // Outlets.
    std::weak_ptr<pf::UIImageView> hbImage;
    std::weak_ptr<pf::UIImageView> leftImage;
    std::weak_ptr<pf::UIImageView> rightImage;

    // The opened envelope.
    void changeImage();
    // Gives both side views the animated sparkle.
    void CreateView();

    void drawRect(pf::CGContext& context, const pf::CGRect& rect) override;

    static constexpr const char* kOpenedImage = "红包02.png";
    static constexpr const char* kSparkleImage = "动画.gif";
};

}  // namespace home
