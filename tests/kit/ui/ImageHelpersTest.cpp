/*
 * Exercises the vk image helpers against a temporary resource root of generated PNGs: named
 * lookup, spec-text parsing, folder lookups, rounding, rotation, corner masks, merging, grayscale,
 * cropping, tinting and saving. The fixture writes the pictures, points pf::setResourceRoot at the
 * folder and clears the named-image cache, so each test sees only these files. Pixels are read as
 * 0xAARRGGBB values, so shifting right by 24 gives the alpha.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>

#include "kit/ui/UIImage+Vk.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/Resources.h"
#include "tests/support/TestSandbox.h"

namespace fs = std::filesystem;

namespace {

// A resource folder of generated pictures: bg.png (40 x 20, red left half, blue right half),
// sq.png (8 x 8 green) and a folder with its own bg.png (10 x 10 white).
class ImageHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is held in an optional so TearDown can delete it explicitly, after the
        // resource root no longer points at it.
        folder.emplace("kitui-images");
        root = folder->path();
        fs::create_directories(root / "images");
        fs::create_directories(root / "folder");
        // Scale 1 makes point and pixel sizes equal, so the pixel coordinates below match the 40 x
        // 20 size.
        pf::UIGraphicsBeginImageContextWithOptions({40, 20}, false, 1);
        auto* ctx = pf::UIGraphicsGetCurrentContext();
        ctx->setFillColor(pf::UIColor::redColor().get());
        ctx->fillRect({0, 0, 20, 20});
        ctx->setFillColor(pf::UIColor::blueColor().get());
        ctx->fillRect({20, 0, 20, 20});
        pf::UIGraphicsGetImageFromCurrentImageContext()->writePng((root / "images" / "bg.png").string());
        pf::UIGraphicsEndImageContext();
        pf::UIImage::imageWithColor(pf::UIColor(0, 1, 0, 1), {8, 8}, 1)->writePng((root / "images" / "sq.png").string());
        pf::UIImage::imageWithColor(pf::UIColor(1, 1, 1, 1), {10, 10}, 1)
            ->writePng((root / "folder" / "bg.png").string());
        pf::setResourceRoot(root.string());
        // Clearing the cache stops images loaded under an earlier root from being returned for
        // these names.
        pf::UIImage::clearNamedCache();
    }
    void TearDown() override {
        // The root is reset and the cache cleared before the folder goes, so no cached image or
        // path outlives its files.
        pf::setResourceRoot("");
        pf::UIImage::clearNamedCache();
        folder.reset();
    }
    std::optional<testsupport::TempFolder> folder;
    fs::path root;
};

TEST_F(ImageHelpers, NamedPicturesAreNeverTemplates) {
    EXPECT_EQ(vk::image("nothing.png"), nullptr);
    auto img = vk::image("bg.png");
    ASSERT_TRUE(img);
    // Named lookups come back with AlwaysOriginal rendering, so a tint colour does not recolour
    // them.
    EXPECT_EQ(img->renderingMode(), pf::UIImageRenderingMode::AlwaysOriginal);
    EXPECT_EQ(vk::imageWithFile((root / "folder" / "bg.png").string())->size(), (pf::CGSize{10, 10}));
    EXPECT_EQ(vk::imageWithFile((root / "folder" / "none.png").string()), nullptr);
}

TEST_F(ImageHelpers, ImageSpecTexts) {
    struct Case {
        const char* spec;
        const char* name;
        bool stretched, rounded, gray;
    };
    // Per the table, the first whitespace-separated word is the name, "@2x" is dropped, and
    // whole-word single quotes are stripped. url(...) is unwrapped but keeps its inner quotes, and
    // a leading space leaves an empty name. The flag words match in any case and in several
    // spellings, even inside quotes. Tabs separate words, and a double-quoted name with a space is
    // cut at the space.
    const Case cases[] = {
        {"bg@2x.png stretch", "bg.png", true, false, false},
        {"'bg.png' ROUND Gray", "bg.png", false, true, true},
        {"url(bg.png) stretched rounded", "bg.png", true, true, false},
        {"url('bg.png')", "'bg.png'", false, false, false},
        {" bg.png", "", false, false, false},
        {"bg.png  gray", "bg.png", false, false, true},
        {"bg.png sparkle \"grayScale\" 'gray-scale'", "bg.png", false, false, true},
        {"\"my bg.png\" grayed", "\"my", false, false, true},
        {"bg.png\tstretched", "bg.png", true, false, false},
    };
    for (const auto& c : cases) {
        const auto spec = vk::parseImageSpec(c.spec);
        EXPECT_EQ(spec.name, c.name) << c.spec;
        EXPECT_EQ(spec.stretched, c.stretched) << c.spec;
        EXPECT_EQ(spec.rounded, c.rounded) << c.spec;
        EXPECT_EQ(spec.gray, c.gray) << c.spec;
    }

    auto plainStretched = vk::imageFromString("bg@2x.png stretch");
    ASSERT_TRUE(plainStretched);
    // From the 40 x 20 picture: top 10 = 20 / 2, left 20 = 40 / 2, bottom 20 - 10 - 1 = 9 and
    // right 40 - 20 - 1 = 19. This leaves one stretchable middle pixel.
    EXPECT_EQ(plainStretched->capInsets(), (pf::UIEdgeInsets{10, 20, 9, 19}));
    // An empty name finds no image, and the still-quoted "'bg.png'" names no resource.
    EXPECT_EQ(vk::imageFromString(" bg.png"), nullptr);
    EXPECT_EQ(vk::imageFromString("url('bg.png')"), nullptr);

    // Rounded then gray: a 20 x 20 circle (the smaller side), corners black and opaque.
    auto roundGray = vk::imageFromString("'bg.png' ROUND Gray");
    ASSERT_TRUE(roundGray);
    EXPECT_EQ(roundGray->pixelWidth(), 20);
    // The corner lies outside the circle; the later grayscale step turns transparency into opaque
    // black, as the half-white test below also shows.
    EXPECT_EQ(roundGray->pixel(0, 0), 0xFF000000u);
    const unsigned centre = roundGray->pixel(10, 10);
    // In a gray pixel the blue and green bytes are equal.
    EXPECT_EQ(centre & 0xFF, (centre >> 8) & 0xFF);  // gray
    EXPECT_NE(centre & 0xFFFFFF, 0u);
}

TEST_F(ImageHelpers, FolderFileWinsAndNamesCannotLeaveTheFolder) {
    const std::string folder = (root / "folder").string();
    // The file in the given folder is preferred over the resource of the same name; sq.png is
    // missing there, so the resource is used.
    EXPECT_EQ(vk::imageFromStringAtPath("bg.png", folder)->size(), (pf::CGSize{10, 10}));
    EXPECT_EQ(vk::imageFromStringAtPath("sq.png", folder)->size(), (pf::CGSize{8, 8}));  // falls back
    // "../images/bg.png" would leave the folder: it is only a resource name, and there is none.
    EXPECT_EQ(vk::imageFromStringAtPath("../folder/bg.png", (root / "images").string()), nullptr);
    auto stretchedBySpec = vk::imageFromStringStretched("sq.png", {1, 2, 3, 4});
    ASSERT_TRUE(stretchedBySpec);
    EXPECT_EQ(stretchedBySpec->capInsets(), (pf::UIEdgeInsets{1, 2, 3, 4}));
    EXPECT_EQ(vk::imageFromStringStretched("none.png", {1, 2, 3, 4}), nullptr);
}

TEST_F(ImageHelpers, RoundedSqueezesIntoTheSmallerSquare) {
    // Scaling the 40 x 20 picture to 200 x 100 at scale 1 gives a wider source for the circle.
    auto src = vk::scaleToSize(vk::image("bg.png"), {200, 100});
    ASSERT_TRUE(src);
    EXPECT_EQ(src->pixelWidth(), 200);
    auto circle = vk::rounded(src);
    ASSERT_TRUE(circle);
    // The circle's side is the smaller side, min(200, 100) = 100, and the whole picture is
    // squeezed into it, not cropped. That is why its left half is still red.
    EXPECT_EQ(circle->pixelWidth(), 100);
    EXPECT_EQ(circle->pixelHeight(), 100);
    EXPECT_EQ(circle->pixel(1, 1) >> 24, 0u);          // outside the circle: transparent
    EXPECT_EQ(circle->pixel(25, 50), 0xFFFF0000u);     // left half of the whole picture: red
    EXPECT_EQ(circle->pixel(75, 50), 0xFF0000FFu);     // right half: blue
}

TEST_F(ImageHelpers, RotationAndCornerMask) {
    auto bg = vk::image("bg.png");  // red left, blue right
    // Of the shown angles, -90 and 45 give nullptr, while 450 and -360 are accepted.
    EXPECT_EQ(vk::rotate(bg, -90), nullptr);
    EXPECT_EQ(vk::rotate(bg, 45), nullptr);
    auto quarter = vk::rotate(bg, 450);
    ASSERT_TRUE(quarter);
    // A quarter turn swaps 40 x 20 into 20 x 40.
    EXPECT_EQ(quarter->size(), (pf::CGSize{20, 40}));
    EXPECT_EQ(quarter->pixel(10, 5), 0xFFFF0000u);  // turned clockwise: red on top
    EXPECT_EQ(quarter->pixel(10, 35), 0xFF0000FFu);
    auto same = vk::rotate(bg, -360);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->pixel(2, 10), 0xFFFF0000u);
    EXPECT_EQ(vk::rotateCW90(vk::scaleToSize(bg, {200, 100}))->size(), (pf::CGSize{100, 200}));
    // rotateCW90 leaves red at the bottom, the opposite of rotate(bg, 450), which puts red on top.
    EXPECT_EQ(vk::rotateCW90(bg)->pixel(10, 35), 0xFFFF0000u);  // by 270: red at the bottom

    // With the third argument 3, only the two top corners become transparent and the bottom
    // corners stay opaque; with no third argument all four are rounded.
    auto top = vk::roundedRectWith(bg, 8, 3);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(top->pixel(39, 0) >> 24, 0u);
    EXPECT_EQ(top->pixel(0, 19), 0xFFFF0000u);
    EXPECT_EQ(top->pixel(39, 19), 0xFF0000FFu);
    auto all = vk::roundedRectWith(bg, 8);
    EXPECT_EQ(all->pixel(0, 19) >> 24, 0u);
}

TEST_F(ImageHelpers, MergeGrayCropTint) {
    // An empty list gives nullptr.
    EXPECT_EQ(vk::merge(std::vector<pf::UIImagePtr>{}), nullptr);
    auto wide = pf::UIImage::imageWithColor(pf::UIColor(1, 0, 0, 1), {100, 50}, 1);
    auto tall = pf::UIImage::imageWithColor(pf::UIColor(0, 0, 1, 1), {50, 100}, 1);
    auto merged = vk::merge({wide, tall});
    ASSERT_TRUE(merged);
    // The result takes the largest width and the largest height, 100 x 100, with each image drawn
    // from the top-left corner.
    EXPECT_EQ(merged->size(), (pf::CGSize{100, 100}));
    EXPECT_EQ(merged->pixel(10, 50), 0xFFFF0000u);  // only the wide one reaches here
    EXPECT_EQ(merged->pixel(50, 10), 0xFF0000FFu);  // only the tall one
    EXPECT_EQ(merged->pixel(10, 10) >> 24, 0u);     // neither
    // A single image is returned as the same object.
    EXPECT_EQ(vk::merge({wide}), wide);

    // The left two columns are white and the right two are transparent.
    pf::UIGraphicsBeginImageContextWithOptions({4, 4}, false, 1);
    pf::UIGraphicsGetCurrentContext()->setFillColor(pf::UIColor::whiteColor().get());
    pf::UIGraphicsGetCurrentContext()->fillRect({0, 0, 2, 4});
    auto half = pf::UIGraphicsGetImageFromCurrentImageContext();
    pf::UIGraphicsEndImageContext();
    auto gray = vk::grayscale(half);
    EXPECT_EQ(gray->pixel(0, 0), 0xFFFFFFFFu);
    // Grayscale drops the alpha, so transparent pixels become opaque black.
    EXPECT_EQ(gray->pixel(3, 0), 0xFF000000u);  // transparent became black

    auto bg = vk::image("bg.png");
    // The rectangle from x 15 to 25 straddles the red and blue boundary at x 20.
    auto piece = vk::crop(bg, {15, 5, 10, 10});
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->size(), (pf::CGSize{10, 10}));
    EXPECT_EQ(piece->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(piece->pixel(9, 0), 0xFF0000FFu);
    // crop gives nullptr for a rectangle wholly outside, while imageInRect clips 38 + 10 to the
    // width of 40, giving 2 x 2.
    EXPECT_EQ(vk::crop(bg, {50, 50, 10, 10}), nullptr);
    EXPECT_EQ(vk::imageInRect(bg, {38, 18, 10, 10})->size(), (pf::CGSize{2, 2}));

    // A null tint colour returns the input object itself.
    EXPECT_EQ(vk::imageTintedWithColor(bg, nullptr), bg);
    auto tinted = vk::imageWithTintColor(half, pf::UIColor::greenColor());
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->pixel(0, 0), 0xFF00FF00u);
    // The tint colours only opaque pixels; the transparent right half stays transparent.
    EXPECT_EQ(tinted->pixel(tinted->pixelWidth() - 1, 0) >> 24, 0u);
    // Both calls return the same object for this picture.
    EXPECT_EQ(vk::transprent(bg), bg);  // already has alpha
    EXPECT_EQ(vk::fixOrientation(bg), bg);
}

TEST_F(ImageHelpers, SavingWritesFiles) {
    auto bg = vk::image("bg.png");
    const auto png = (root / "out.png").string(), jpg = (root / "out.jpg").string();
    vk::saveAsPngWithPath(bg, png);
    vk::saveAsJpgWithPath(bg, jpg, 0.8);
    auto back = pf::UIImage::imageWithContentsOfFile(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixel(30, 10), 0xFF0000FFu);
    EXPECT_TRUE(fs::file_size(jpg) > 0);
    // A null image writes no file.
    vk::saveAsPngWithPath(nullptr, (root / "none.png").string());
    EXPECT_FALSE(fs::exists(root / "none.png"));
}

}  // namespace
