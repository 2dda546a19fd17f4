#pragma once
// What the three account forms (login, registration or reset, password change) share: their
// registration by class name, the common styling of fields and buttons, the form-validity
// wiring that enables a submit button from the texts of its fields, and outlet properties
// that the interface files connect.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

namespace app {

// Makes LoginVC, RegisteredVC and ChangePassWordVC findable by name (navigation by class name
// opens them). Idempotent.
void registerAccountScreens();

namespace forms {

// Number of characters of a text as the platform counts them (UTF-16 units).
std::size_t characterCount(std::string_view text);

// Text fields get a 1-point border in 0xDEDCDF and some inner padding.
void styleField(pf::UITextField& field);
// Buttons get a corner radius of 2 with clipping, and a paler look while disabled.
void styleButton(pf::UIButton& button);
// A button with a background colour shows that colour while enabled and a paler one while
// disabled (the colour becomes the state's background pictures).
void paleWhenDisabled(pf::UIButton& button);

// Calls `recompute` now and after every edit of any of the fields (what a form-validity signal
// over their texts does). The fields keep the handlers; nothing outlives them.
void whenTextsChange(const std::vector<pf::UITextField*>& fields, const std::function<void()>& recompute);

// Keeps the form below a translucent navigation bar: moves `content` down by the bar's height
// when the controller's view lies under the bar.
void placeBelowBar(pf::UIViewController& controller, pf::UIView& content);

// A form that scrolls: its content size reaches just past its lowest view, so on a short screen
// everything can be scrolled into sight, and on a tall one it does not scroll.
void fitContentToSubviews(pf::UIScrollView& form);

// Connects a button's touch-up-inside to the controller's selector (the actions that the
// interface files name).
void connectAction(pf::UIButton* button, pf::UIViewController& controller, const char* selector);

}  // namespace forms

// An outlet property: the interface file sets it by name; the controller holds the view weakly.
template <class Owner, class ViewT>
void declareOutlet(pf::ClassBuilder<Owner>& c, std::string_view name, std::string_view type,
                   std::weak_ptr<ViewT> Owner::*member) {
    c.property(
        name, type, [member](const Owner& o) { return pf::Value(std::static_pointer_cast<pf::Object>((o.*member).lock())); },
        [member](Owner& o, const pf::Value& v) { o.*member = v.template as<ViewT>(); });
}

}  // namespace app
