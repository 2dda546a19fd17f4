/*
 * Checks small vk helpers on platform UI classes: label resizing and size estimates, row heights,
 * and AutoSizeView filling its superview. It also covers animated table reload, finding an index
 * path from a button, finding the controller above a view, frame-builder alignment, navigation bar
 * colouring, and repeatable registration of the UIKitII classes.
 */
#include <gtest/gtest.h>

#include "kit/ui/UIKitSmallCategories.h"
#include "tests/support/HarnessApp.h"

namespace {

class SmallCategories : public pf::test::UITest {};

TEST_F(SmallCategories, LabelResizeAndEstimates) {
    auto empty = std::make_shared<pf::UILabel>(pf::CGRect{5, 6, 100, 30});
    // Argument 2 resizes the height and 1 the width; an empty label shrinks to zero along that
    // axis only.
    vk::resize(*empty, 2);
    EXPECT_EQ(empty->frame(), (pf::CGRect{5, 6, 100, 0}));
    empty->setFrame({5, 6, 100, 30});
    vk::resize(*empty, 1);
    EXPECT_EQ(empty->frame(), (pf::CGRect{5, 6, 0, 30}));
    auto zero = std::make_shared<pf::UILabel>(pf::CGRect{5, 6, 0, 0});
    // A zero-size label stays zero on both axes.
    vk::resize(*zero, 2);
    vk::resize(*zero, 1);
    EXPECT_EQ(zero->frame(), (pf::CGRect{5, 6, 0, 0}));

    auto two = std::make_shared<pf::UILabel>(pf::CGRect{0, 0, 60, 20});
    two->setFont(pf::UIFont::systemFontOfSize(14));
    two->setNumberOfLines(2);
    two->setText("a long text that wraps over many many lines in a narrow label");
    // Two line heights plus 1 of slack; numberOfLines 2 caps the estimate even though the text
    // needs more lines.
    const double limit = two->font()->lineHeight() * 2 + 1;
    const pf::CGSize s = vk::estimateUISizeByWidth(*two, 60);
    EXPECT_GT(s.height, two->font()->lineHeight());
    EXPECT_LE(s.height, limit);
    vk::resize(*two, 2);
    EXPECT_EQ(two->frame().height(), s.height);
    EXPECT_EQ(vk::estimateUISizeByBound(*empty, {100, 100}), (pf::CGSize{}));
}

TEST_F(SmallCategories, RowHeightsAutoSizeAndTableReload) {
    // No data gives -1; the value 0 gives the default 44.
    EXPECT_EQ(vk::heightForRowWithData(pf::Value()), -1);
    EXPECT_EQ(vk::heightForRowWithData(pf::Value(0)), 44);

    auto host = std::make_shared<pf::UIView>(pf::CGRect{0, 0, 200, 300});
    auto fill = pf::make<vk::AutoSizeView>(pf::CGRect{1, 2, 3, 4});
    host->addSubview(fill);
    // When added to a superview, AutoSizeView takes the superview's bounds. When the superview's
    // width is 0 it keeps its own frame.
    EXPECT_EQ(fill->frame(), host->bounds());
    auto flat = std::make_shared<pf::UIView>(pf::CGRect{0, 0, 0, 300});
    auto keep = pf::make<vk::AutoSizeView>(pf::CGRect{1, 2, 3, 4});
    flat->addSubview(keep);
    EXPECT_EQ(keep->frame(), (pf::CGRect{1, 2, 3, 4}));

    auto table = std::make_shared<pf::UITableView>();
    vk::reloadData(*table, false);
    // A reload without animation leaves no animation under that key; with animation it adds a 0.3
    // s reveal from the bottom.
    EXPECT_FALSE(table->layer()->animationForKey("UITableViewReloadDataAnimationKey"));
    vk::reloadData(*table, true);
    auto t = std::dynamic_pointer_cast<pf::CATransition>(table->layer()->animationForKey("UITableViewReloadDataAnimationKey"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type, "reveal");
    EXPECT_EQ(t->subtype, "fromBottom");
    EXPECT_EQ(t->duration, 0.3);
}

TEST_F(SmallCategories, ButtonOutsideATableHasNoIndexPath) {
    auto button = std::make_shared<pf::UIButton>();
    EXPECT_FALSE(vk::getTableViewCellIndexPath(*button));
    auto cell = std::make_shared<pf::UITableViewCell>();
    cell->contentView()->addSubview(button);
    // A button inside a cell still has no index path when the cell is in no table, and a table
    // that does not hold the button gives none either.
    EXPECT_FALSE(vk::getTableViewCellIndexPath(*button)) << "a cell outside any table";
    auto table = std::make_shared<pf::UITableView>();
    EXPECT_FALSE(vk::getTableViewCellIndexPathAtTableView(*button, *table));
}

TEST_F(SmallCategories, ControllerAboveAViewSkipsItsOwnController) {
    auto outer = pf::make<pf::UIViewController>();
    ui().setRoot(outer);
    auto inner = pf::make<pf::UIViewController>();
    outer->view()->addSubview(inner->view());
    auto leaf = std::make_shared<pf::UIView>();
    inner->view()->addSubview(leaf);
    EXPECT_EQ(vk::viewController(*leaf), inner.get());
    // For a controller's own view the lookup skips that controller and returns the one above it.
    EXPECT_EQ(vk::viewController(*inner->view()), outer.get());
    EXPECT_EQ(vk::resizableImage("no-such-picture"), nullptr);
    vk::frameBuilder(*leaf).setSize({40, 20}).alignRightInSuperview(5);
    // alignRightInSuperview(5) puts x at the superview width - 5 - 40.
    EXPECT_EQ(leaf->frame(), (pf::CGRect{inner->view()->bounds().width() - 45, 0, 40, 20}));
    pf::UINavigationBar bar;
    vk::changeBarColor(bar);
    // changeBarColor sets the tint to RGB 42, 104, 175, the Arial-Bold title font and a shadow
    // with zero offset. Layout then copies the shadow colour to the title label.
    EXPECT_TRUE(bar.barTintColor()->isEqualTo(pf::UIColor(42 / 255.0, 104 / 255.0, 175 / 255.0, 1)));
    EXPECT_EQ(bar.titleTextAttributes().font->fontName(), "Arial-Bold");
    ASSERT_TRUE(bar.titleTextAttributes().shadowColor);
    EXPECT_TRUE(bar.titleTextAttributes().shadowColor->isEqualTo(pf::UIColor(0, 0.7, 0.8, 1)));
    EXPECT_EQ(bar.titleTextAttributes().shadowOffset, (pf::CGSize{0, 0}));
    bar.layoutSubviews();
    EXPECT_EQ(bar.titleLabel()->shadowColor(), bar.titleTextAttributes().shadowColor);
}

}  // namespace

#include "kit/ui/UIControl+Vk.h"
#include "kit/ui/UIKitIIClasses.h"
#include "kit/ui/VkDebug.h"

TEST(UIKitIIRegistration, ClassesByNameAndStartUpSteps) {
    // It is called twice to show that repeated registration is accepted. The classes are then
    // found by name, and the event hook is reported as having run.
    vk::registerUIKitIIClasses();
    vk::registerUIKitIIClasses();
    EXPECT_NE(pf::Class::named("VkTabBarController"), nullptr);
    EXPECT_NE(pf::Class::named("VkViewControllerManager"), nullptr);
    EXPECT_TRUE(pf::UIControl::staticClass().respondsTo("UIControlEventValueChanged"));
    EXPECT_TRUE(vk::sendEventHookRan());
}
