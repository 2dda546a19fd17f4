/*
 * Supplies screens under four class names that only show their title, with a second line of text,
 * centred on a light grey background. registerPlaceholderScreens registers each name only if no
 * class already holds it.
 */
#include "app/PlaceholderScreens.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"

namespace app::placeholders {

void PlaceholderVC::declareClass(pf::ClassBuilder<PlaceholderVC>&) {}
void MainViewController::declareClass(pf::ClassBuilder<MainViewController>&) {}
void TaskSuperVC::declareClass(pf::ClassBuilder<TaskSuperVC>&) {}
void MallViewController::declareClass(pf::ClassBuilder<MallViewController>&) {}
void MineViewController::declareClass(pf::ClassBuilder<MineViewController>&) {}

PlaceholderVC::PlaceholderVC(const char* title) { setTitle(title); }

void PlaceholderVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(pf::UIColor::colorWithWhite(0.96, 1));
    const pf::CGRect bounds = root->bounds();
    // The label is 80 points tall, centred vertically and inset 20 points on each side; for
    // example, in a 600-point view it starts at y 260. The flexible width and margins keep it
    // centred when the view resizes.
    auto label = pf::make<pf::UILabel>(pf::CGRect{20, bounds.height() / 2 - 40, bounds.width() - 40, 80});
    label->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleTopMargin |
                               pf::UIViewAutoresizingFlexibleBottomMargin);
    label->setTextAlignment(pf::NSTextAlignment::Center);
    label->setNumberOfLines(0);
    label->setFont(pf::UIFont::systemFontOfSize(17));
    label->setTextColor(pf::UIColor::grayColor());
    label->setText(title() + "\n敬请期待");
    label->setAccessibilityIdentifier("placeholder." + className());
    root->addSubview(label);
}

void registerPlaceholderScreens() {
    for (const pf::Class* cls : {&MainViewController::staticClass(), &TaskSuperVC::staticClass(),
                                 &MallViewController::staticClass(), &MineViewController::staticClass()})
        if (!pf::Class::named(cls->name())) pf::Class::registerClass(*cls);
}

}  // namespace app::placeholders
