#include <gtest/gtest.h>

#include <functional>

#include "tests/support/HarnessApp.h"
#include "widgets/Widgets.h"
#include "widgets/ZWCarouselFigure.h"

namespace {

using vk::ZWCarouselFigure;

class CarouselTest : public pf::test::UITest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone4(); }
    void SetUp() override {
        UITest::SetUp();
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
        for (double shade : {0.1, 0.3, 0.5, 0.7}) pictures.push_back(pf::UIImage::imageWithColor(pf::UIColor(shade, 0, 0, 1), {4, 4}));
    }
    std::shared_ptr<ZWCarouselFigure> banner(std::size_t count, std::vector<std::int64_t>* taps = nullptr,
                                             double interval = 0) {
        auto c = ZWCarouselFigure::create({0, 100, 320, 140});
        if (taps) c->addTouchImageActionBlock([taps](std::int64_t i) { taps->push_back(i); });
        if (interval > 0) c->setCarouselTime(interval);
        pf::Array list;
        for (std::size_t i = 0; i < count; ++i) list.push(pictures[i]);
        c->setImageArray(list);
        root->view()->addSubview(c);
        advance(0.2);
        return c;
    }
    // Which of the caller's pictures each slot shows (-1 for another picture).
    std::vector<int> slots(const ZWCarouselFigure& c) {
        std::vector<int> out;
        for (auto* v : {c.leftImageView(), c.centerImageView(), c.rightImageView()}) {
            int found = -1;
            for (std::size_t i = 0; i < pictures.size(); ++i)
                if (v->image() == pictures[i]) found = static_cast<int>(i);
            out.push_back(found);
        }
        return out;
    }
    void move(ZWCarouselFigure& c, bool right) {
        c.setContentOffset({right ? 640.0 : 0.0, 0});
        c.scrollViewDidEndDecelerating(c);
    }
    std::shared_ptr<pf::UIViewController> root;
    std::vector<pf::UIImagePtr> pictures;
};

TEST_F(CarouselTest, RingOfThree) {
    auto c = banner(3);  // A B C
    EXPECT_EQ(slots(*c), (std::vector<int>{2, 0, 1}));  // C A B
    EXPECT_EQ(c->pageControl()->currentPage(), 0);
    EXPECT_EQ(c->contentOffset().x, 320);
    move(*c, true);
    EXPECT_EQ(slots(*c), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(c->pageControl()->currentPage(), 1);
    EXPECT_EQ(c->contentOffset().x, 320);
    move(*c, true);
    EXPECT_EQ(slots(*c), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(c->pageControl()->currentPage(), 2);
    move(*c, true);
    EXPECT_EQ(slots(*c), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(c->imageArrayIndex(), 1);

    auto left = banner(3);
    move(*left, false);
    EXPECT_EQ(left->imageArrayIndex(), 0);
    EXPECT_EQ(slots(*left), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(left->pageControl()->currentPage(), 2);
    left->setContentOffset({100, 0});  // not at a page boundary: nothing happens
    left->scrollViewDidEndDecelerating(*left);
    EXPECT_EQ(left->imageArrayIndex(), 0);
}

TEST_F(CarouselTest, TwoPicturesRingAndTapIndices) {
    std::vector<std::int64_t> taps;
    auto c = banner(2, &taps);
    EXPECT_TRUE(c->isTwoImage());
    EXPECT_EQ(c->imageArray().size(), 4u);
    EXPECT_EQ(c->pageControl()->numberOfPages(), 2);
    EXPECT_EQ(slots(*c)[1], 0);
    c->touchesBegan({}, nullptr);
    std::vector<std::int64_t> pages;
    for (int i = 0; i < 3; ++i) {
        move(*c, true);
        pages.push_back(c->pageControl()->currentPage());
        c->touchesBegan({}, nullptr);
    }
    EXPECT_EQ(pages, (std::vector<std::int64_t>{1, 0, 1}));
    EXPECT_EQ(taps, (std::vector<std::int64_t>{0, 1, 0, 1}));
}

TEST_F(CarouselTest, OnePictureFillsTheViewAndStopsTheTimer) {
    std::vector<std::int64_t> taps;
    auto c = banner(1, &taps, 2.0);
    EXPECT_EQ(c->contentSize(), (pf::CGSize{320, 140}));
    EXPECT_EQ(c->contentOffset().x, 0);
    EXPECT_EQ(c->leftImageView()->image(), pictures[0]);
    EXPECT_FALSE(c->timer());
    advance(5);
    EXPECT_EQ(c->contentOffset().x, 0);
    driver().tap({160, 170});
    EXPECT_EQ(taps, (std::vector<std::int64_t>{0}));
    move(*c, false);  // nothing to move
    EXPECT_EQ(c->contentOffset().x, 0);
}

TEST_F(CarouselTest, AdvancesEveryIntervalAndPausesWhileDragged) {
    auto c = banner(3, nullptr, 2.0);
    advance(1.9);
    EXPECT_EQ(c->imageArrayIndex(), 1);
    advance(0.6);  // tick at 2.0, move completed 0.4 s later
    EXPECT_EQ(c->imageArrayIndex(), 2);
    EXPECT_EQ(c->contentOffset().x, 320);
    advance(2.0);
    EXPECT_EQ(c->imageArrayIndex(), 0);

    // A finger resting on the banner puts the loop in tracking mode: no tick meanwhile.
    const double before = ui().loop().now();
    driver().drag({160, 170}, {120, 170}, 3.0);
    EXPECT_GE(ui().loop().now() - before, 3.0);
    EXPECT_EQ(c->imageArrayIndex(), 0);
    advance(1.0);  // the overdue tick runs once the finger is up
    EXPECT_EQ(c->imageArrayIndex(), 1);
}

TEST_F(CarouselTest, AUserSwipeRestartsTheCountdown) {
    auto c = banner(3, nullptr, 2.0);
    advance(1.0);
    move(*c, true);  // as a swipe that came to rest on the right page
    EXPECT_EQ(c->imageArrayIndex(), 2);
    advance(1.8);  // 2.8 s in: the original tick at 2.0 was pushed to 3.0
    EXPECT_EQ(c->imageArrayIndex(), 2);
    advance(0.7);
    EXPECT_EQ(c->imageArrayIndex(), 0);
}

TEST_F(CarouselTest, OneTimerHeldWeaklyAndDots) {
    auto c = ZWCarouselFigure::create({0, 0, 320, 140});
    c->setCarouselTime(2.0);
    auto first = c->timer();
    c->setCarouselTime(3.0);
    EXPECT_FALSE(first->isValid());
    auto second = c->timer();
    pf::Array urls{pf::Value("http://127.0.0.1:1/a.png"), pf::Value("http://127.0.0.1:1/b.png"),
                   pf::Value("http://127.0.0.1:1/c.png"), pf::Value("http://127.0.0.1:1/d.png")};
    c->setSd_URLArray(urls);
    EXPECT_EQ(c->pageControl()->frame(), (pf::CGRect{120, 120, 80, 20}));
    root->view()->addSubview(c);
    advance(0.05);
    EXPECT_EQ(c->pageControl()->superview(), root->view().get());

    auto local = ZWCarouselFigure::create({0, 0, 320, 140});
    local->setImageArray(pf::Array{pictures[0], pictures[1], pictures[2], pictures[3]});
    EXPECT_EQ(local->pageControl()->frame().x(), 240);

    c->removeFromSuperview();
    c->pageControl()->removeFromSuperview();
    c.reset();
    EXPECT_FALSE(second->isValid());
    advance(4.0);  // nothing fires for the banner that went away
}

TEST_F(CarouselTest, TouchDownReportsEvenAtTheStartOfASwipe) {
    std::vector<std::int64_t> taps;
    auto c = banner(3, &taps);
    driver().swipe({250, 170}, {50, 170});
    advance(1.0);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0], 0);
}

// A reused banner (the home's cell configured again on every return) is given its pictures
// anew in whatever state it is: it starts at the first picture, and a tap reports the picture
// in the centre, then and after the next move.
TEST_F(CarouselTest, NewPicturesStartAtTheFirstWhateverTheBannerWasDoing) {
    struct Case {
        const char* name;
        std::size_t before;  // pictures the banner had
        std::function<void(ZWCarouselFigure&)> reach;
    };
    const Case cases[] = {
        {"at the second picture", 3, [this](ZWCarouselFigure& c) { move(c, true); }},
        {"at the third picture", 3, [this](ZWCarouselFigure& c) { move(c, true), move(c, true); }},
        {"wrapped left to the last", 3, [this](ZWCarouselFigure& c) { move(c, false); }},
        // The tick's scroll is under way and its one-shot would complete the move later.
        {"in a timer move", 3, [this](ZWCarouselFigure&) { advance(1.8 + 0.1); }},
        {"with two pictures", 2, [this](ZWCarouselFigure& c) { move(c, true); }},
        {"with one picture", 1, [](ZWCarouselFigure&) {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::int64_t> taps;
        auto c = banner(k.before, &taps, 2.0);
        k.reach(*c);
        c->setImageArray(pf::Array{pictures[0], pictures[1], pictures[2]});
        advance(0.2);
        EXPECT_EQ(slots(*c), (std::vector<int>{2, 0, 1}));
        EXPECT_EQ(c->contentOffset().x, 320);
        EXPECT_EQ(c->contentSize().width, 960);
        EXPECT_EQ(c->pageControl()->currentPage(), 0);
        driver().tap({160, 170});
        EXPECT_EQ(taps, (std::vector<std::int64_t>{0}));

        // The first picture gets a full interval, then the ring moves on as from the start.
        advance(1.6);
        EXPECT_EQ(slots(*c)[1], 0);
        advance(0.6);
        EXPECT_EQ(slots(*c), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(c->pageControl()->currentPage(), 1);
        driver().tap({160, 170});
        EXPECT_EQ(taps, (std::vector<std::int64_t>{0, 1}));
        c->removeFromSuperview();
    }
}

// A finger landing during the timer's scroll stops the content between two pages: the banner
// comes to rest on the page mostly shown and the tap reports that picture.
TEST_F(CarouselTest, ATouchDuringATimerMoveReportsThePictureMostlyShown) {
    struct Case {
        const char* name;
        double intoTheScroll;
        int shown;
    };
    for (const Case& k : {Case{"just begun", 0.05, 0}, Case{"nearly done", 0.25, 1}}) {
        SCOPED_TRACE(k.name);
        std::vector<std::int64_t> taps;
        auto c = banner(3, &taps, 2.0);
        advance(1.8 + k.intoTheScroll);
        ASSERT_GT(c->contentOffset().x, 320);
        driver().tap({160, 170});
        EXPECT_EQ(taps, (std::vector<std::int64_t>{k.shown}));
        advance(0.5);
        EXPECT_EQ(c->contentOffset().x, 320);
        EXPECT_EQ(slots(*c)[1], k.shown);
        EXPECT_EQ(c->pageControl()->currentPage(), k.shown);
        driver().tap({160, 170});
        EXPECT_EQ(taps, (std::vector<std::int64_t>{k.shown, k.shown}));
        c->removeFromSuperview();
    }
}

TEST_F(CarouselTest, FromAnInterfaceFileTheSlotsComeWithThePictures) {
    vk::registerWidgetClasses();
    const pf::Class* cls = pf::Class::named("ZWCarouselFigure");
    ASSERT_TRUE(cls);
    auto c = std::dynamic_pointer_cast<ZWCarouselFigure>(cls->create());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isADecoder());
    EXPECT_EQ(c->leftImageView(), nullptr);
    c->setFrame({0, 10, 320, 140});
    root->view()->addSubview(c);
    c->setImageArray(pf::Array{pictures[0], pictures[1], pictures[2]});
    ASSERT_TRUE(c->centerImageView());
    EXPECT_EQ(c->centerImageView()->frame(), (pf::CGRect{320, 0, 320, 140}));
    EXPECT_EQ(c->centerImageView()->contentMode(), pf::UIViewContentMode::ScaleAspectFit);
    EXPECT_EQ(c->pageControl()->frame().y(), 10 + 140);  // just below the bottom edge
    move(*c, true);
    EXPECT_EQ(c->imageArrayIndex(), 2);
}

}  // namespace
