/*
 * Presents a full-screen photo pager over the root controller and checks lazy page building, the
 * "n/total" counter, closing by tap or Escape, double-tap zoom and the loading overlay for remote
 * pictures. present gives the pager its start index and items, presents it animated and waits 0.5
 * s; swipeTo sets the pager's scroll offset to page × page width and calls
 * scrollViewDidEndDecelerating itself, standing in for a swipe that came to rest. Pages here are
 * 375 pt wide, so page 1 starts at x 375 and page 2 at 750. Items may be pictures, URL strings or
 * other values.
 */
#include <gtest/gtest.h>

#include "platform/net/UIImageView+RemoteImage.h"
#include "tests/support/FakeApiServer.h"
#include "tests/support/HarnessApp.h"
#include "widgets/JZAlbumViewController.h"

namespace {

using vk::JZAlbumViewController;

class PhotoPagerTest : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
    }
    pf::UIImagePtr picture(double r, double g, double b) {
        return pf::UIImage::imageWithColor(pf::UIColor(r, g, b, 1), {60, 40});
    }
    std::shared_ptr<JZAlbumViewController> present(const pf::Array& items, std::int64_t index) {
        auto pager = pf::make<JZAlbumViewController>();
        pager->setCurrentIndex(index);
        pager->setImgArr(items);
        root->presentViewController(pager, true);
        advance(0.5);
        return pager;
    }
    void swipeTo(JZAlbumViewController& pager, int page) {
        auto* pages = pager.scrollView();
        // For page 2 at 375 pt wide this is offset 750.
        pages->setContentOffset({page * pages->frame().size.width, 0});
        pager.scrollViewDidEndDecelerating(*pages);
    }
    std::shared_ptr<pf::UIViewController> root;
};

TEST_F(PhotoPagerTest, LazyPagesAndCounter) {
    auto pager = present(pf::Array{picture(1, 0, 0), picture(0, 1, 0), picture(0, 0, 1)}, 0);
    EXPECT_TRUE(pager->view()->backgroundColor()->isEqualTo(*pf::UIColor::blackColor()));
    EXPECT_EQ(pager->sliderLabel()->text(), "1/3");
    // Opening at index 0 builds that page and the next; page 2 waits until a swipe reaches it.
    EXPECT_TRUE(pager->pageAt(0));
    EXPECT_TRUE(pager->pageAt(1));
    EXPECT_FALSE(pager->pageAt(2));
    EXPECT_EQ(pager->pageAt(1)->frame().x(), 375);

    swipeTo(*pager, 1);
    EXPECT_EQ(pager->sliderLabel()->text(), "2/3");
    EXPECT_FALSE(pager->pageAt(2));  // swipes build only the page they rest on
    swipeTo(*pager, 2);
    EXPECT_EQ(pager->sliderLabel()->text(), "3/3");
    ASSERT_TRUE(pager->pageAt(2));
    auto built = pager->pageAt(2);
    // Building an already built index keeps the same page, and 7 and −1 (out of range) build
    // nothing.
    pager->loadPhote(2);
    pager->loadPhote(7);
    pager->loadPhote(-1);
    EXPECT_EQ(pager->pageAt(2), built);  // never built twice
    // Swipes do not change currentIndex: it is still the start index 0.
    EXPECT_EQ(pager->currentIndex(), 0);
}

TEST_F(PhotoPagerTest, OpeningAtTheLastIndexBuildsItAndTheOneBefore) {
    auto pager = present(pf::Array{picture(1, 0, 0), picture(0, 1, 0), picture(0, 0, 1)}, 2);
    EXPECT_EQ(pager->sliderLabel()->text(), "3/3");
    EXPECT_FALSE(pager->pageAt(0));
    EXPECT_TRUE(pager->pageAt(1));
    EXPECT_TRUE(pager->pageAt(2));
    EXPECT_EQ(pager->scrollView()->contentOffset().x, 750);
}

TEST_F(PhotoPagerTest, SingleTapClosesDoubleTapZooms) {
    // Only page 0 holds a picture; the string and the number are given to show they do not stop
    // the pager.
    auto pager = present(pf::Array{picture(1, 0, 0), pf::Value("not a picture"), pf::Value(42)}, 0);
    auto page = pager->pageAt(0);
    ASSERT_TRUE(page);
    const pf::CGPoint at = driver().centerOf(page->imageView());
    driver().doubleTap(at);
    advance(0.6);
    EXPECT_EQ(root->presentedViewController(), pager);  // a double tap never closes
    EXPECT_NEAR(page->scrollView()->zoomScale(), 2.0, 1e-6);
    // At scale 2 the rect is half the 375×667 screen, 187.5×333.5.
    const pf::CGRect half = page->zoomRectForScale(2.0, {100, 100});
    EXPECT_EQ(half.size.width, 375.0 / 2);
    EXPECT_EQ(half.size.height, 667.0 / 2);

    driver().tap(at);
    advance(1.0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// The desktop's Escape closes the pager as a tap does, once.
TEST_F(PhotoPagerTest, EscapeClosesThePager) {
    present(pf::Array{picture(1, 0, 0), picture(0, 1, 0)}, 0);
    EXPECT_TRUE(driver().pressEscape());
    advance(1.0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(driver().pressEscape());
}

TEST_F(PhotoPagerTest, EmptyListShowsTheCounterAndClosesOnATap) {
    auto pager = present(pf::Array{}, 0);
    // The counter reads index + 1 over the count even when there are no pages.
    EXPECT_EQ(pager->sliderLabel()->text(), "1/0");
    driver().tap({200, 300});
    advance(1.0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PhotoPagerTest, RemotePicturesShowProgressUnlessCached) {
    // The missing picture's request is held on the server, so the overlay is seen while it
    // loads however fast the machine is; released, it answers 404.
    testsupport::FakeApiServer server;
    ASSERT_TRUE(server.start());
    // The first request for /missing.png is held until releaseHeld, then answers 404.
    server.setFault("/missing.png", "", testsupport::Fault::hold(), 1);
    const std::string cachedUrl = "http://127.0.0.1:1/cached.png";
    auto& loader = pf::viewImageLoader();
    // Stored ahead so page 0 loads from the cache: no overlay, and its pixel comes from the stored
    // picture.
    loader.store(cachedUrl, picture(0, 0, 1), {}, false);
    auto pager = present(pf::Array{pf::Value(cachedUrl), pf::Value(server.url("/missing.png"))}, 0);
    auto cached = pager->pageAt(0);
    auto missing = pager->pageAt(1);
    ASSERT_TRUE(cached && missing);
    EXPECT_FALSE(cached->hud());
    EXPECT_EQ(cached->imageView()->image()->pixel(5, 5), 0xFF0000FFu);
    ASSERT_TRUE(missing->hud());
    EXPECT_EQ(missing->hud()->superview(), missing.get());
    // The download fails: the placeholder stays, the overlay goes.
    // The loader reaches the network through the main queue, so keep the loop turning.
    for (int i = 0; i < 200 && server.requestCount() < 1; ++i) {
        ui().loop().waitForPost(0.05);
        advance(0.02);
    }
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(missing->hud()->superview(), missing.get()) << "still loading while the request is held";
    server.releaseHeld();
    // Waits for the loader to finish, then 0.5 s more for the overlay to leave.
    for (int i = 0; i < 200 && loader.downloadCount() > 0; ++i) {
        ui().loop().waitForPost(0.05);
        advance(0.02);
    }
    advance(0.5);
    EXPECT_EQ(missing->hud()->superview(), nullptr);
    // Drops the stored picture so later tests start with an empty cache.
    loader.removeImage(cachedUrl);
    server.stop();
}

}  // namespace
