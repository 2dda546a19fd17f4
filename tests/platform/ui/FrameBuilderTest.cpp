// The frame builder: chained placement against the superview (also a scrolled one) and a sibling,
// and no move against a superview that is missing.
#include <gtest/gtest.h>

#include "platform/ui/FrameBuilder.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

class FrameBuilderTest : public test::UITest {};

TEST_F(FrameBuilderTest, PlacesAgainstSuperviewAndSiblings) {
    auto parent = std::make_shared<UIView>(CGRect{0, 0, 320, 200});
    auto title = std::make_shared<UIView>(CGRect{10, 10, 100, 20});
    auto view = std::make_shared<UIView>(CGRect{5, 5, 1, 1});
    parent->addSubview(title);

    FrameBuilder(*view).setSize({60, 30}).centerInSuperview();
    EXPECT_EQ(view->frame(), (CGRect{5, 5, 60, 30})) << "no superview: only the size changed";

    parent->addSubview(view);
    FrameBuilder(*view).centerHorizontallyInSuperview().alignToBottomOfView(*title, 8);
    EXPECT_EQ(view->frame(), (CGRect{130, 38, 60, 30}));
    FrameBuilder(*view).alignRightInSuperview(10).alignBottomInSuperview(4);
    EXPECT_EQ(view->frame(), (CGRect{250, 166, 60, 30}));
    FrameBuilder(*view).alignToRightOfView(*title, 5).alignTopInSuperview().setHeight(12).setWidth(7);
    EXPECT_EQ(view->frame(), (CGRect{115, 0, 7, 12}));

    // A scrolled superview: placed against what shows.
    parent->setBounds({0, 100, 320, 200});
    FrameBuilder(*view).setOrigin({0, 0}).alignLeftInSuperview(3).centerVerticallyInSuperview();
    EXPECT_EQ(view->frame(), (CGRect{3, 194, 7, 12}));
}

}  // namespace
