/*
 * Shared look helpers for the lottery screens. The bar helpers style the screen's navigation bar
 * when it has one, popItem installs a back item whose handler pops the screen, addRowLine draws a
 * row separator view, and viewWithIdentifier searches a view tree. Each works only on the view or
 * controller passed in and keeps no state of its own.
 */
#include "lottery/LotteryStyle.h"

#include "app/UIViewController+Vk.h"
#include "kit/ui/UIColor+Vk.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"

namespace lottery::style {

pf::UIColorPtr rowLineColor() { return pf::UIColor::lightGrayColor(); }

void darkBar(pf::UIViewController& screen) {
    pf::UINavigationController* nav = screen.navigationController();
    // A screen outside a navigation controller is left untouched.
    if (!nav) return;
    nav->navigationBar()->setBarStyle(pf::UIBarStyle::BlackTranslucent);
    nav->navigationBar()->setTranslucent(false);
}

void darkBarWithWhiteTitles(pf::UIViewController& screen) {
    // darkBar runs first; the white tint and titles are then set on the same bar.
    darkBar(screen);
    pf::UINavigationController* nav = screen.navigationController();
    if (!nav) return;
    pf::UINavigationBar* bar = nav->navigationBar();
    bar->setTintColor(pf::UIColor::whiteColor());
    // Starts from the bar's current title attributes, so only the font and colour change and any
    // other keys stay.
    pf::TextAttributes titles = bar->titleTextAttributes();
    titles.font = pf::UIFont::fontWithName("Helvetica", 18);
    titles.foregroundColor = pf::UIColor::whiteColor();
    bar->setTitleTextAttributes(titles);
}

void popItem(pf::UIViewController& screen) {
    // No target or action is given; the tap is handled through the handler set below.
    auto item = pf::make<pf::UIBarButtonItem>(kBackTitle, pf::UIBarButtonItemStyle::Plain, std::weak_ptr<pf::Object>(),
                                              "");
    item->tintColor = pf::UIColor::whiteColor();
    // The handler holds the screen weakly, so the item does not keep its screen alive. Once the
    // screen is gone, or is off a navigation stack, a tap does nothing.
    std::weak_ptr<pf::UIViewController> weak = screen.weakSelf<pf::UIViewController>();
    item->handler = [weak](pf::UIBarButtonItem&) {
        auto self = weak.lock();
        if (!self) return;
        if (pf::UINavigationController* nav = self->navigationController()) nav->popViewControllerAnimated(true);
    };
    screen.navigationItem()->setLeftBarButtonItem(item);
}

void addRowLine(pf::UIView& cell, double width) {
    auto line = pf::make<pf::UIView>(pf::CGRect(kRowLineX, kRowLineY, width, kRowLineHeight));
    line->setBackgroundColor(rowLineColor());
    cell.addSubview(line);
}

pf::UIView* viewWithIdentifier(pf::UIView& root, std::string_view identifier) {
    // Searches depth-first, parent before children, in subview order; the first match wins.
    if (root.accessibilityIdentifier() == identifier) return &root;
    for (const auto& child : root.subviews())
        if (pf::UIView* found = viewWithIdentifier(*child, identifier)) return found;
    return nullptr;
}

}  // namespace lottery::style
