/*
 * Shared helpers for the three account forms: class registration of their screens, styling of
 * fields and buttons, a recompute hook run on every edit, layout under a translucent navigation
 * bar, scroll-content sizing and button wiring. The functions keep no state of their own.
 * styleButton relies on paleWhenDisabled, so a button's background colour must be set before it is
 * styled: the colour is moved into per-state background images and then cleared. whenTextsChange
 * also runs the recompute once at once, so a submit button starts in the state its current texts
 * give.
 */
#include "app/AccountForms.h"

#include <algorithm>

#include "app/ChangePassWordVC.h"
#include "app/LoginVC.h"
#include "app/RegisteredVC.h"
#include "kit/ui/UIColor+Vk.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

namespace app {

void registerAccountScreens() {
    pf::Class::registerClass(LoginVC::staticClass());
    pf::Class::registerClass(RegisteredVC::staticClass());
    pf::Class::registerClass(ChangePassWordVC::staticClass());
}

namespace forms {

std::size_t characterCount(std::string_view text) { return pf::utf16Length(text); }

void styleField(pf::UITextField& field) {
    field.layer()->setBorderWidth(1);
    field.layer()->setBorderColor(vk::colorFromHex(0xDEDCDF));
    // Padding is added only when there is no left view yet, so styling a field twice keeps one pad
    // and never replaces a left view set elsewhere.
    if (!field.leftView()) {
        // Inner padding so the text does not touch the border.
        auto pad = pf::make<pf::UIView>(pf::CGRect{0, 0, 12, field.bounds().height()});
        pad->setUserInteractionEnabled(false);
        field.setLeftView(pad);
    }
    // An existing background colour is kept; only a field without one turns white.
    if (!field.backgroundColor()) field.setBackgroundColor(pf::UIColor::whiteColor());
}

void styleButton(pf::UIButton& button) {
    button.layer()->setCornerRadius(2);
    button.setClipsToBounds(true);
    paleWhenDisabled(button);
}

void paleWhenDisabled(pf::UIButton& button) {
    // A disabled button reads as such: the same colour, paler.
    if (const auto& color = button.backgroundColor()) {
        const pf::CGSize one{1, 1};
        button.setBackgroundImage(pf::UIImage::imageWithColor(*color, one), pf::UIControlStateNormal);
        button.setBackgroundImage(pf::UIImage::imageWithColor(*color->colorWithAlphaComponent(0.45), one),
                                  pf::UIControlStateDisabled);
        // Clearing the colour lets the state images show through; the disabled image is the same
        // colour at 45 % alpha.
        button.setBackgroundColor(nullptr);
    }
}

void whenTextsChange(const std::vector<pf::UITextField*>& fields, const std::function<void()>& recompute) {
    // Null entries are skipped. Each handler holds its own copy of `recompute`, so the caller's
    // function object may go away after this returns.
    for (pf::UITextField* field : fields)
        if (field) field->addHandler([recompute](pf::UIControl&) { recompute(); }, pf::UIControlEventEditingChanged);
    recompute();
}

void placeBelowBar(pf::UIViewController& controller, pf::UIView& content) {
    pf::UINavigationController* nav = controller.navigationController();
    pf::UIView* view = controller.viewIfLoaded();
    // With no navigation controller, no loaded view or a hidden bar, the content is left where it
    // is.
    if (!nav || !view || nav->isNavigationBarHidden()) return;
    // For example, if the status bar and the bar together reach 64 points, a view starting at y 0
    // gets top 64, and one starting at y 64 gets top 0.
    const pf::CGFloat barBottom = pf::UIScreen::mainScreen()->profile().statusBarHeight + pf::UINavigationBar::kHeight;
    // Only a view that starts under the bar (a translucent bar) needs the shift.
    const pf::CGFloat top = view->frame().y() < barBottom ? barBottom - view->frame().y() : 0;
    pf::CGRect f = content.frame();
    // A frame already at the target is not set again, which avoids a relayout on every call.
    if (f.y() == top && f.height() == view->bounds().height() - top) return;
    content.setFrame({f.x(), top, f.width(), view->bounds().height() - top});
}

void fitContentToSubviews(pf::UIScrollView& form) {
    constexpr pf::CGFloat kBottomMargin = 16;
    pf::CGFloat bottom = 0;
    // Hidden subviews do not count. An empty form gets a content height of just the 16-point
    // margin.
    for (const auto& sub : form.subviews())
        if (!sub->isHidden()) bottom = std::max(bottom, sub->frame().maxY());
    // The width follows the bounds, so the form never scrolls sideways. For example, a lowest
    // visible view ending at 500 gives a height of 516.
    const pf::CGSize size{form.bounds().width(), bottom + kBottomMargin};
    if (size.width != form.contentSize().width || size.height != form.contentSize().height) form.setContentSize(size);
}

void connectAction(pf::UIButton* button, pf::UIViewController& controller, const char* selector) {
    // A null button (an outlet left unconnected) is skipped without error.
    if (button) button->addTarget(controller.weakSelf(), selector, pf::UIControlEventTouchUpInside);
}

}  // namespace forms

}  // namespace app
