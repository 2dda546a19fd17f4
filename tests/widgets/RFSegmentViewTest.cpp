/*
 * Checks a segmented control built from a frame and a list of titles: the constructor throws for
 * fewer than two titles, the items split an inset rounded background into equal parts with
 * hairline separators, setting a tint recolours every part, and taps move the selection and tell a
 * delegate. SegmentDelegate registers "segmentViewSelectIndex:" with the object class system, so
 * the view can find and call it by name; the last test shows that a delegate without that method
 * is sent nothing. add places each view on the root view so the driver can tap its items.
 */
#include <gtest/gtest.h>

#include "tests/support/HarnessApp.h"
#include "widgets/RFSegmentView.h"

namespace {

using vk::RFSegmentView;

class SegmentDelegate : public pf::Object {
    PF_OBJECT(SegmentDelegate, pf::Object)
public:
    std::vector<long long> indexes;
};
void SegmentDelegate::declareClass(pf::ClassBuilder<SegmentDelegate>& c) {
    // Records the first argument as an integer on every call, so repeated taps on one item show up
    // as repeats.
    c.method("segmentViewSelectIndex:", [](SegmentDelegate& d, pf::Args a) { d.indexes.push_back(a[0].integerValue()); });
}

class SegmentView : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
    }
    std::shared_ptr<RFSegmentView> add(const pf::CGRect& frame, std::vector<std::string> titles) {
        auto v = pf::make<RFSegmentView>(frame, titles);
        root->view()->addSubview(v);
        return v;
    }
    std::shared_ptr<pf::UIViewController> root;
};

TEST_F(SegmentView, OneTitleRaisesItemsCountError) {
    // Building with one title must throw; reaching the next line means it did not.
    try {
        pf::make<RFSegmentView>(pf::CGRect{0, 0, 300, 50}, std::vector<std::string>{"only"});
        FAIL() << "no exception";
    } catch (const vk::RFSegmentViewException& e) {
        EXPECT_STREQ(e.name(), "items count error");
        EXPECT_STREQ(e.what(), "items count at least 2");
    }
}

TEST_F(SegmentView, GeometryAndFirstSelection) {
    auto two = add({0, 100, 300, 50}, {"用户活跃度排行", "分享达人排行"});
    // The background is inset 15 pt at each side and 10 pt top and bottom: 300 − 30 = 270 wide, 50
    // − 20 = 30 high.
    EXPECT_EQ(two->bgView->frame(), (pf::CGRect{15, 10, 270, 30}));
    EXPECT_EQ(two->bgView->layer()->cornerRadius(), 5);
    EXPECT_EQ(two->bgView->layer()->borderWidth(), 0.5);
    ASSERT_EQ(two->itemsArray.size(), 2u);
    // Two items share 270 pt, 135 each; with three titles each item is 90.
    EXPECT_EQ(two->itemsArray[1]->frame(), (pf::CGRect{135, 0, 135, 30}));
    ASSERT_EQ(two->linesArray.size(), 1u);
    // One separator fewer than items, 0.5 pt wide, placed at each item boundary.
    EXPECT_EQ(two->linesArray[0]->frame(), (pf::CGRect{135, 0, 0.5, 30}));
    const auto blue = RFSegmentView::defaultSelectedColor();
    EXPECT_TRUE(two->itemsArray[0]->isSelected());
    EXPECT_TRUE(two->itemsArray[0]->backgroundColor()->isEqualTo(*blue));
    EXPECT_TRUE(two->itemsArray[0]->titleLabel->textColor()->isEqualTo(*pf::UIColor::whiteColor()));
    EXPECT_TRUE(two->itemsArray[1]->titleLabel->textColor()->isEqualTo(*blue));

    auto three = add({0, 200, 300, 50}, {"a", "b", "c"});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(three->itemsArray[static_cast<std::size_t>(i)]->frame().x(), 90.0 * i);
    EXPECT_EQ(three->linesArray[1]->frame().x(), 180);
}

TEST_F(SegmentView, TintRecoloursOnceForTheSameColour) {
    auto v = add({0, 100, 300, 50}, {"a", "b"});
    const auto red = pf::UIColor::redColor();
    v->setTintColor(red);
    EXPECT_EQ(v->tintColor(), red);
    EXPECT_EQ(v->bgView->layer()->borderColor(), red);
    EXPECT_EQ(v->linesArray[0]->backgroundColor(), red);
    EXPECT_EQ(v->itemsArray[0]->backgroundColor(), red);
    EXPECT_EQ(v->itemsArray[1]->titleLabel->textColor(), red);
    // Painted green by hand so a second recolouring would show.
    v->linesArray[0]->setBackgroundColor(pf::UIColor::greenColor());
    v->setTintColor(red);  // the same colour object: nothing happens
    EXPECT_TRUE(v->linesArray[0]->backgroundColor()->isEqualTo(*pf::UIColor::greenColor()));
}

TEST_F(SegmentView, TouchesSelectAndTellTheDelegateEveryTime) {
    auto v = add({0, 100, 300, 50}, {"a", "b"});
    auto delegate = pf::make<SegmentDelegate>();
    v->delegate = delegate;
    driver().tapView(v->itemsArray[1].get());
    // The second tap hits the item already selected and is still reported: {1, 1}.
    driver().tapView(v->itemsArray[1].get());
    advance(0.1);
    EXPECT_EQ(delegate->indexes, (std::vector<long long>{1, 1}));
    EXPECT_FALSE(v->itemsArray[0]->isSelected());
    EXPECT_TRUE(v->itemsArray[1]->isSelected());

    // A delegate that does not answer is not sent anything; selection still moves.
    auto silent = pf::make<pf::UIView>();
    // A plain view has no segmentViewSelectIndex: method.
    v->delegate = silent;
    driver().tapView(v->itemsArray[0].get());
    advance(0.1);
    EXPECT_TRUE(v->itemsArray[0]->isSelected());
    EXPECT_EQ(delegate->indexes.size(), 2u);
}

}  // namespace
