// Pictures: named resources with scale variants, picture animations in image views, zooming.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/ui/Resources.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/TestSandbox.h"

using namespace pf;

namespace {

// Points the resource root at a fresh temporary folder with an images subfolder for each test;
// TearDown clears the root before deleting the folder, the reverse of SetUp.
class ImageTest : public test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Held in an optional so the folder is made only after the base SetUp and removed at a
        // chosen point in TearDown.
        folder.emplace("ui-img");
        dir = folder->path();
        std::filesystem::create_directories(dir / "images");
        setResourceRoot(dir.string());
    }
    void TearDown() override {
        setResourceRoot("");
        folder.reset();
        UITest::TearDown();
    }
    // Writes a solid-colour PNG at scale 1, so its pixel size is exactly the size given.
    void writePicture(const std::string& name, CGSize pixels, const UIColorPtr& color) {
        UIImage::imageWithColor(*color, pixels, 1)->writePng((dir / "images" / name).string());
    }
    std::optional<testsupport::TempFolder> folder;
    std::filesystem::path dir;
};

TEST_F(ImageTest, NamedPicturesPreferTheScreenScaleAndKeepTheirPointSize) {
    writePicture("标签栏抢红包.png", {30, 30}, UIColor::redColor());
    // The 2x file is 60 x 40 pixels; at scale 2 that is 30 x 20 points, the same point size as the
    // 1x file.
    writePicture("icon@2x.png", {60, 40}, UIColor::blueColor());
    writePicture("icon.png", {30, 20}, UIColor::greenColor());
    auto cn = UIImage::imageNamed("标签栏抢红包.png");
    ASSERT_TRUE(cn);
    EXPECT_EQ(cn->size(), (CGSize{30, 30}));
    for (const char* name : {"icon", "icon.png"}) {
        auto icon = UIImage::imageNamed(name);
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(icon->scale(), 2) << "the 2x variant wins on a 2x screen";
        EXPECT_EQ(icon->size(), (CGSize{30, 20}));
    }
    EXPECT_EQ(UIImage::imageNamed("icon"), UIImage::imageNamed("icon")) << "named pictures are cached";
    EXPECT_FALSE(UIImage::imageNamed("missing"));
    // A name that climbs out of the resource folder finds nothing, although icon exists there.
    EXPECT_FALSE(UIImage::imageNamed("../images/icon")) << "names cannot leave the resource folder";
}

TEST_F(ImageTest, ImageViewPlaysItsPicturesOnceOverTheDuration) {
    auto view = std::make_shared<UIImageView>(CGRect{0, 0, 68, 75});
    window().addSubview(view);
    std::vector<UIImagePtr> frames;
    for (auto c : {UIColor::redColor(), UIColor::greenColor(), UIColor::blueColor()})
        frames.push_back(UIImage::imageWithColor(*c, {68, 75}));
    // Three pictures over 3 s played once make 1 s each: at 1.5 s the second shows, at 2.5 s the
    // third, and at 3.1 s the animation has ended.
    view->animationImages = frames;
    view->animationDuration = 3.0;
    view->animationRepeatCount = 1;
    view->startAnimating();
    EXPECT_EQ(view->currentImage(), frames[0]);
    advance(1.5);
    EXPECT_EQ(view->currentImage(), frames[1]);
    advance(1.0);
    EXPECT_EQ(view->currentImage(), frames[2]);
    EXPECT_TRUE(view->isAnimating());
    advance(0.6);
    EXPECT_FALSE(view->isAnimating());
}

// Delegate that names content as the view to zoom and counts zoom ends.
struct Zoomer : UIScrollViewDelegate {
    std::shared_ptr<UIView> content;
    int ends = 0;
    UIView* viewForZoomingInScrollView(UIScrollView&) override { return content.get(); }
    void scrollViewDidEndZooming(UIScrollView&, UIView*, double) override { ++ends; }
};

TEST_F(ImageTest, ZoomScalesTheContentWithinItsLimits) {
    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 0, 300, 400});
    auto zoomer = std::make_shared<Zoomer>();
    zoomer->content = std::make_shared<UIImageView>(CGRect{0, 0, 300, 400});
    scroll->addSubview(zoomer->content);
    scroll->setDelegate(zoomer);
    scroll->minimumZoomScale = 1;
    scroll->maximumZoomScale = 3;
    window().addSubview(scroll);
    // Zooming to a rectangle half the page's size around a point doubles the scale.
    scroll->zoomToRect({50, 100, 150, 200}, true);
    // A 150 x 200 rectangle in a 300 x 400 view gives scale 300 / 150 = 2; the content doubles to
    // 600 x 800 and the offset is the rectangle's origin times 2: (100, 200).
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(scroll->contentSize(), (CGSize{600, 800}));
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{100, 200}));
    // The zoom was animated, so the delegate's end call comes once, after the time has passed.
    advance(0.5);
    EXPECT_EQ(zoomer->ends, 1);
    // 0.5 is below the minimum of 1 and is clamped to it.
    scroll->setZoomScale(0.5);
    EXPECT_EQ(scroll->zoomScale(), 1) << "never below the minimum";
    driver().pinch({150, 200}, 100, 2.5);
    // The pinch must raise the scale above 2 and never past the maximum of 3.
    EXPECT_GT(scroll->zoomScale(), 2);
    EXPECT_LE(scroll->zoomScale(), 3);
}

}  // namespace
