/*
 * Shows the envelope sprite: a centre image between two side images, bound as outlets when the
 * sprite loads from its interface file. `changeImage` swaps in the opened envelope, and each
 * `drawRect` gives both sides the sparkle image.
 */
#include "home/SpiritView.h"

#include "platform/ui/InterfaceFile.h"
#include "kit/ui/UIImage+Vk.h"

namespace home {

namespace {

// Declares a view-typed property whose getter yields null once the weak outlet is gone, and whose
// setter stores the value through `as<T>`.
template <class T>
void outlet(pf::ClassBuilder<SpiritView>& c, const char* name, std::weak_ptr<T> SpiritView::*member) {
    c.property(
        name, "UIImageView", [member](const SpiritView& v) { return pf::Value(std::static_pointer_cast<pf::Object>((v.*member).lock())); },
        [member](SpiritView& v, const pf::Value& value) { v.*member = value.as<T>(); });
}

}  // namespace

void SpiritView::declareClass(pf::ClassBuilder<SpiritView>& c) {
    outlet(c, "hbImage", &SpiritView::hbImage);
    outlet(c, "leftImage", &SpiritView::leftImage);
    outlet(c, "rightImage", &SpiritView::rightImage);
}

std::shared_ptr<SpiritView> SpiritView::loadXib() {
    // The fallback is a 275×300 sprite with no outlets, so `changeImage` and `CreateView` do
    // nothing on it.
    if (auto sprite = std::dynamic_pointer_cast<SpiritView>(pf::loadViewWithOwnOutlets(staticClass().name()))) return sprite;
    auto sprite = pf::make<SpiritView>();
    sprite->setFrame({0, 0, 275, 300});
    return sprite;
}

void SpiritView::changeImage() {
    if (auto image = hbImage.lock()) image->setImage(vk::image(kOpenedImage));
}

void SpiritView::CreateView() {
    const pf::UIImagePtr sparkle = pf::UIImage::imageNamed(kSparkleImage);  // cached by name
    // Comparing with the image cached by name means a redraw does not set the same image again.
    for (const auto& side : {leftImage.lock(), rightImage.lock()})
        if (side && side->image() != sparkle) side->setImage(sparkle);
}

void SpiritView::drawRect(pf::CGContext& context, const pf::CGRect& rect) {
    // The base view draws first.
    pf::UIView::drawRect(context, rect);
    CreateView();
}

}  // namespace home
