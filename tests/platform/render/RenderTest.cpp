// The renderer, probed pixel by pixel: corner radius, clipping, alpha, transforms and a
// Chinese label in the pinned font.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/render/ViewRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITextField.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/TestSandbox.h"

using namespace pf;

namespace {

class RenderTest : public test::UITest {
protected:
    void TearDown() override {
        TextInput::setWindowFocused(false);
        UITest::TearDown();
    }
    // The colour at a point (in points) of a picture rendered at scale 1.
    static unsigned at(const UIImage& img, int x, int y) { return img.pixel(x, y); }
    static int red(unsigned argb) { return (argb >> 16) & 0xFF; }
    static int green(unsigned argb) { return (argb >> 8) & 0xFF; }
    static int blue(unsigned argb) { return argb & 0xFF; }
    static int differingPixels(const UIImage& a, const UIImage& b) {
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return -1;
        int differing = 0;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
        return differing;
    }
    // The largest difference in any colour channel between two pictures of one size.
    static int largestChannelDifference(const UIImage& a, const UIImage& b) {
        int largest = 0;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                for (int shift : {0, 8, 16, 24})
                    largest = std::max(largest, std::abs(static_cast<int>((a.pixel(x, y) >> shift) & 0xFF) -
                                                         static_cast<int>((b.pixel(x, y) >> shift) & 0xFF)));
        return largest;
    }
    std::shared_ptr<UIView> canvas() {
        auto c = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
        c->setBackgroundColor(UIColor::whiteColor());
        return c;
    }
};

TEST_F(RenderTest, ProbesShapesClipsAlphaAndTransforms) {
    struct Case {
        const char* name;
        std::function<void(UIView& canvas)> build;
        CGPoint probe;
        unsigned expected;  // 0xRRGGBB, opaque
        int tolerance;
    };
    const Case cases[] = {
        {"square corner is filled", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
             v->setBackgroundColor(UIColor::redColor());
             c.addSubview(v);
         }, {11, 11}, 0xFF0000, 0},
        {"rounded corner leaves the corner", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
             v->setBackgroundColor(UIColor::redColor());
             v->layer()->setCornerRadius(20);
             c.addSubview(v);
         }, {12, 12}, 0xFFFFFF, 0},
        {"rounded view is filled inside", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
             v->setBackgroundColor(UIColor::redColor());
             v->layer()->setCornerRadius(20);
             c.addSubview(v);
         }, {50, 12}, 0xFF0000, 0},
        {"clipping hides a child outside", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 40, 40});
             v->setClipsToBounds(true);
             auto child = std::make_shared<UIView>(CGRect{20, 20, 60, 60});
             child->setBackgroundColor(UIColor::blueColor());
             v->addSubview(child);
             c.addSubview(v);
         }, {70, 70}, 0xFFFFFF, 0},
        {"without clipping the child shows", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 40, 40});
             auto child = std::make_shared<UIView>(CGRect{20, 20, 60, 60});
             child->setBackgroundColor(UIColor::blueColor());
             v->addSubview(child);
             c.addSubview(v);
         }, {70, 70}, 0x0000FF, 0},
        {"half alpha blends with what is below", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
             v->setBackgroundColor(UIColor::blackColor());
             v->setAlpha(0.5);
             c.addSubview(v);
         }, {50, 50}, 0x808080, 2},
        {"alpha multiplies down the tree", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
             v->setAlpha(0.5);
             auto child = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
             child->setBackgroundColor(UIColor::blackColor());
             child->setAlpha(0.5);
             v->addSubview(child);
             c.addSubview(v);
         }, {50, 50}, 0xBFBFBF, 2},
        {"scale grows about the centre", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{40, 40, 20, 20});
             v->setBackgroundColor(UIColor::redColor());
             v->setTransform(CGAffineTransform::makeScale(2, 2));
             c.addSubview(v);
         }, {32, 50}, 0xFF0000, 0},
        {"a quarter turn swaps width and height", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 45, 80, 10});
             v->setBackgroundColor(UIColor::redColor());
             v->setTransform(CGAffineTransform::makeRotation(kPi / 2));
             c.addSubview(v);
         }, {50, 15}, 0xFF0000, 0},
        {"a turned bar leaves its old ends", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 45, 80, 10});
             v->setBackgroundColor(UIColor::redColor());
             v->setTransform(CGAffineTransform::makeRotation(kPi / 2));
             c.addSubview(v);
         }, {15, 50}, 0xFFFFFF, 0},
        {"scroll offset moves content", [](UIView& c) {
             auto s = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
             s->setBounds({0, 50, 100, 100});
             auto child = std::make_shared<UIView>(CGRect{0, 50, 100, 10});
             child->setBackgroundColor(UIColor::greenColor());
             s->addSubview(child);
             c.addSubview(s);
         }, {50, 5}, 0x00FF00, 0},
        {"border lies inside the bounds", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
             v->layer()->setBorderWidth(4);
             v->layer()->setBorderColor(UIColor::blueColor());
             c.addSubview(v);
         }, {12, 50}, 0x0000FF, 0},
        {"border leaves the inside", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
             v->layer()->setBorderWidth(4);
             v->layer()->setBorderColor(UIColor::blueColor());
             c.addSubview(v);
         }, {15, 50}, 0xFFFFFF, 0},
        {"rounded border follows the edge", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
             v->layer()->setCornerRadius(20);
             v->layer()->setBorderWidth(4);
             v->layer()->setBorderColor(UIColor::blueColor());
             c.addSubview(v);
         }, {50, 11}, 0x0000FF, 0},
        {"rounded border leaves the corner", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
             v->layer()->setCornerRadius(20);
             v->layer()->setBorderWidth(4);
             v->layer()->setBorderColor(UIColor::blueColor());
             c.addSubview(v);
         }, {12, 12}, 0xFFFFFF, 0},
        {"rounded border's inner corner", [](UIView& c) {
             auto v = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
             v->layer()->setCornerRadius(20);
             v->layer()->setBorderWidth(4);
             v->layer()->setBorderColor(UIColor::blueColor());
             c.addSubview(v);
         }, {17, 17}, 0x0000FF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = canvas();
        c.build(*root);
        auto img = render::renderView(*root, 1);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->pixelWidth(), 100);
        const unsigned px = at(*img, static_cast<int>(c.probe.x), static_cast<int>(c.probe.y));
        EXPECT_NEAR(red(px), (c.expected >> 16) & 0xFF, c.tolerance);
        EXPECT_NEAR(green(px), (c.expected >> 8) & 0xFF, c.tolerance);
        EXPECT_NEAR(blue(px), c.expected & 0xFF, c.tolerance);
    }
}

// A toast's shadow: black, opacity 0.8, radius 6, offset (4, 4), under a rounded red box at
// (20, 20, 40, 40). It darkens what lies beside the box on the offset side, fades out within the
// radius, and is drawn by nothing else: no opacity, a clear colour or a masking layer cast none,
// and a path puts it where the path lies.
TEST_F(RenderTest, ALayersShadowFallsAtItsOffsetFadesWithinItsRadiusAndFollowsItsPath) {
    struct Case {
        const char* what;
        std::function<void(CALayer&)> change;
        std::vector<CGPoint> dark;   // points darkened by the shadow
        std::vector<CGPoint> clear;  // points it leaves white
    };
    const std::vector<CGPoint> offsetSide{{62, 44}, {40, 62}, {62, 62}, {65, 50}};
    const std::vector<CGPoint> beyond{{72, 44}, {44, 72}, {15, 40}, {40, 15}, {90, 90}};
    std::vector<CGPoint> all = offsetSide;
    all.insert(all.end(), beyond.begin(), beyond.end());
    const Case cases[] = {
        {"as the toast asks", [](CALayer&) {}, offsetSide, beyond},
        {"no opacity", [](CALayer& l) { l.setShadowOpacity(0); }, {}, all},
        {"a clear colour", [](CALayer& l) { l.setShadowColor(UIColor::clearColor()); }, {}, all},
        {"a layer that masks to its bounds", [](CALayer& l) { l.setMasksToBounds(true); }, {}, all},
        {"a path left of the box", [](CALayer& l) { l.setShadowPath(CGRect{-15, 0, 10, 10}); }, {{10, 26}, {13, 30}},
         offsetSide},
    };
    for (const double scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(scale));
            auto root = canvas();
            auto box = std::make_shared<UIView>(CGRect{20, 20, 40, 40});
            box->setBackgroundColor(UIColor::redColor());
            box->layer()->setCornerRadius(4);
            box->layer()->setShadowColor(UIColor::blackColor());
            box->layer()->setShadowOpacity(0.8);
            box->layer()->setShadowRadius(6);
            box->layer()->setShadowOffset({4, 4});
            c.change(*box->layer());
            root->addSubview(box);
            auto img = render::renderView(*root, scale);
            ASSERT_TRUE(img);
            const auto pixel = [&](CGPoint p) {
                return at(*img, static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
            };
            for (const CGPoint& p : c.dark) {
                SCOPED_TRACE(testing::PrintToString(p));
                EXPECT_LT(red(pixel(p)), 200) << "not darkened";
                EXPECT_EQ(red(pixel(p)), blue(pixel(p))) << "not grey";
            }
            for (const CGPoint& p : c.clear) {
                SCOPED_TRACE(testing::PrintToString(p));
                EXPECT_EQ(0xFFFFFFu, pixel(p) & 0xFFFFFFu);
            }
        }
    }
}

TEST_F(RenderTest, ChineseLabelDrawsInkInsideItsTextRect) {
    auto root = canvas();
    root->setFrame({0, 0, 200, 60});
    auto label = std::make_shared<UILabel>(CGRect{10, 10, 180, 40});
    label->setText("红包被抢走了");
    label->setFont(UIFont::systemFontOfSize(20));
    label->setTextColor(UIColor::blackColor());
    root->addSubview(label);
    auto img = render::renderView(*root, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 400);
    const CGSize text = measureText("红包被抢走了", *label->font(), 0);
    EXPECT_NEAR(text.width, 120, 2) << "six ideographs of one em each";
    int dark = 0, darkOutside = 0;
    for (int y = 0; y < img->pixelHeight(); ++y)
        for (int x = 0; x < img->pixelWidth(); ++x) {
            if (red(at(*img, x, y)) >= 128) continue;
            const double px = x / 2.0, py = y / 2.0;
            const bool inText = px >= 10 && px <= 10 + text.width + 1 && py >= 10 && py <= 50;
            (inText ? dark : darkOutside)++;
        }
    EXPECT_GT(dark, 400) << "the glyphs are drawn (not empty boxes or nothing)";
    EXPECT_EQ(darkOutside, 0);
}

// A label keeps its laid-out text between frames. Whatever changed since the last frame, it
// must paint and measure exactly as a label made afresh in the new state.
TEST_F(RenderTest, LabelPaintedAfterAChangeMatchesAFreshLabel) {
    constexpr const char* kLong = "任务说明文字，按步骤完成。截图不清晰，请重新上传关注成功以后的页面。";
    auto styled = [] {
        auto text = std::make_shared<NSAttributedString>("金币 200", TextAttributes{});
        TextAttributes red;
        red.foregroundColor = UIColor::redColor();
        red.font = UIFont::boldSystemFontOfSize(22);
        text->addAttributes(red, {3, 3});
        return text;
    };
    struct Case {
        const char* name;
        std::function<void(UILabel&)> change;
    };
    const Case cases[] = {
        {"text", [&](UILabel& l) { l.setText("红包被抢走了"); }},
        {"font", [](UILabel& l) { l.setFont(UIFont::boldSystemFontOfSize(13)); }},
        {"lines", [](UILabel& l) { l.setNumberOfLines(1); }},
        {"alignment", [](UILabel& l) { l.setTextAlignment(NSTextAlignment::Right); }},
        {"narrower", [](UILabel& l) { l.setFrame({10, 10, 120, 90}); }},
        {"shorter: fewer lines fit", [](UILabel& l) { l.setFrame({10, 10, 180, 30}); }},
        {"taller again", [](UILabel& l) {
             l.setFrame({10, 10, 180, 30});
             render::renderView(*l.superview(), 2);
             l.setFrame({10, 10, 180, 90});
         }},
        {"attributed", [&](UILabel& l) { l.setAttributedText(styled()); }},
        {"plain after attributed", [&](UILabel& l) {
             l.setAttributedText(styled());
             l.setText(kLong);
         }},
        {"shadow", [](UILabel& l) { l.setShadowColor(UIColor::blueColor()); }},
    };
    auto labelIn = [&](UIView& canvas) {
        auto label = std::make_shared<UILabel>(CGRect{10, 10, 180, 90});
        label->setText(kLong);
        label->setNumberOfLines(0);
        label->setFont(UIFont::systemFontOfSize(18));
        canvas.addSubview(label);
        return label;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto kept = canvas();
        kept->setFrame({0, 0, 200, 110});
        auto label = labelIn(*kept);
        ASSERT_TRUE(render::renderView(*kept, 2));  // lays the first state out
        c.change(*label);
        auto fresh = canvas();
        fresh->setFrame({0, 0, 200, 110});
        auto other = labelIn(*fresh);
        c.change(*other);
        EXPECT_EQ(label->sizeThatFits({150, 0}), other->sizeThatFits({150, 0}));
        auto a = render::renderView(*kept, 2);
        auto b = render::renderView(*fresh, 2);
        ASSERT_TRUE(a && b);
        int differing = 0;
        for (int y = 0; y < a->pixelHeight(); ++y)
            for (int x = 0; x < a->pixelWidth(); ++x) differing += a->pixel(x, y) != b->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// Labels share the layouts of their plain text. A label showing a text that another label laid
// out differently (in another size, weight, width, number of lines or alignment) paints as it
// would had it been the first to lay it out.
TEST_F(RenderTest, LabelSharingItsTextWithAnotherPaintsItsOwnLayout) {
    struct Case {
        const char* name;
        std::function<void(UILabel&)> change;
    };
    const Case cases[] = {
        {"size", [](UILabel& l) { l.setFont(UIFont::systemFontOfSize(15)); }},
        {"bold", [](UILabel& l) { l.setFont(UIFont::boldSystemFontOfSize(13)); }},
        {"width", [](UILabel& l) { l.setFrame({10, 10, 100, 60}); }},
        {"lines", [](UILabel& l) { l.setNumberOfLines(2); }},
        {"one truncated line", [](UILabel& l) { l.setNumberOfLines(1); }},
        {"alignment", [](UILabel& l) { l.setTextAlignment(NSTextAlignment::Right); }},
    };
    auto paint = [&](const std::function<void(UILabel&)>& change) {
        auto root = canvas();
        root->setFrame({0, 0, 170, 80});
        auto label = std::make_shared<UILabel>(CGRect{10, 10, 150, 60});
        label->setFont(UIFont::systemFontOfSize(13));
        label->setNumberOfLines(0);
        label->setText("兑换成功，请到我的奖品里查看物流信息和兑换码，七日内发货");  // three lines
        if (change) change(*label);
        root->addSubview(label);
        return render::renderView(*root, 2);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout::forgetShared();
        auto alone = paint(c.change);
        TextLayout::forgetShared();
        auto plain = paint(nullptr);  // lays the text out the plain way first
        auto after = paint(c.change);
        ASSERT_TRUE(alone && plain && after);
        EXPECT_GT(differingPixels(*plain, *alone), 0) << "the change shows";
        EXPECT_EQ(differingPixels(*after, *alone), 0);
    }
}

// A picture drawn smaller than it is keeps a copy scaled to the pixels it covers. One picture,
// red on its left half and blue on its right, shown at two sizes, turned and mirrored: each
// view shows it the right way round at its own size.
TEST_F(RenderTest, ShrunkPictureKeepsItsOrientationAndSize) {
    UIGraphicsBeginImageContextWithOptions({300, 300}, true, 1);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    ctx->setFillColor(UIColor::redColor().get());
    ctx->fillRect({0, 0, 150, 300});
    ctx->setFillColor(UIColor::blueColor().get());
    ctx->fillRect({150, 0, 150, 300});
    auto picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    struct Case {
        const char* name;
        CGRect frame;
        CGAffineTransform transform;
        bool redOnTheLeft;
    };
    const Case cases[] = {
        {"as it is", {10, 10, 80, 80}, CGAffineTransform::identity(), true},
        {"half turn", {10, 10, 80, 80}, CGAffineTransform::makeRotation(kPi), false},
        {"mirrored", {10, 10, 80, 80}, CGAffineTransform::makeScale(-1, 1), false},
        {"smaller", {30, 30, 40, 40}, CGAffineTransform::identity(), true},
        {"between pixels", {10.25, 10.25, 80, 80}, CGAffineTransform::identity(), true},
        {"as it is again", {10, 10, 80, 80}, CGAffineTransform::identity(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = canvas();
        auto view = std::make_shared<UIImageView>(c.frame);
        view->setImage(picture);
        view->setTransform(c.transform);
        root->addSubview(view);
        auto img = render::renderView(*root, 2);
        ASSERT_TRUE(img);
        const unsigned left = img->pixel(static_cast<int>(2 * (c.frame.midX() - c.frame.width() / 4)), 100);
        const unsigned right = img->pixel(static_cast<int>(2 * (c.frame.midX() + c.frame.width() / 4)), 100);
        EXPECT_EQ(red(left) > 200, c.redOnTheLeft);
        EXPECT_EQ(blue(right) > 200, c.redOnTheLeft);
        EXPECT_EQ(red(left) + blue(left), 255) << "no white: the picture fills the view";
        // Its edges: the view's own pixels, no further.
        EXPECT_EQ(img->pixel(static_cast<int>(std::ceil(2 * c.frame.maxX())) + 1, 100), 0xFFFFFFFFu);
        EXPECT_NE(img->pixel(static_cast<int>(2 * c.frame.maxX()) - 1, 100), 0xFFFFFFFFu);
    }
}

// A rounded picture is drawn as a copy already cut to its shape instead of clipped to it. Its
// pixels must be the ones clipping gives: the same view with an empty subview (which needs a
// real clip) is the reference, but for rounding in smoothed edge pixels. Square and wider
// pictures, whole and half-point places. (A border, drawn over the picture, is left out:
// clipped, its outer edge is smoothed twice; so is a background, which an opaque picture hides
// but for a trace in its smoothed edge.)
TEST_F(RenderTest, RoundedPictureMatchesTheClippedOne) {
    auto picture = [](CGSize size) {
        UIGraphicsBeginImageContextWithOptions(size, true, 1);
        CGContext* ctx = UIGraphicsGetCurrentContext();
        for (int i = 0; i < 6; ++i) {
            ctx->setFillColor(UIColor::colorWithRGBA(i / 5.0, 0.3, 1 - i / 5.0, 1).get());
            ctx->fillRect({size.width * i / 6, 0, size.width / 6, size.height});
        }
        ctx->setFillColor(UIColor::whiteColor().get());
        ctx->fillEllipse({size.width / 4, size.height / 4, size.width / 2, size.height / 2});
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return image;
    };
    struct Case {
        const char* name;
        CGRect frame;
        CGSize pictureSize;
        CGFloat radius;
        unsigned corners = 15;
    };
    // Pictures of one size are one picture, so each case after the first of a size finds the
    // copy cut for the case before: another radius, set of corners, size or place must cut anew.
    const Case cases[] = {
        {"square picture", {10, 10, 80, 80}, {300, 300}, 8},
        {"another radius", {10, 10, 80, 80}, {300, 300}, 20},
        {"top corners only", {10, 10, 80, 80}, {300, 300}, 20, 3},
        {"elsewhere", {14, 12, 80, 80}, {300, 300}, 20, 3},
        {"smaller", {10, 10, 60, 60}, {300, 300}, 20, 3},
        {"wider picture, aspect fill", {10, 20, 80, 60}, {400, 200}, 12},
        {"taller picture, aspect fill", {10, 20, 60, 80}, {200, 400}, 6},
        {"half-point place", {10.5, 10.5, 80, 80}, {300, 300}, 8},
        {"round", {20, 20, 60, 60}, {300, 300}, 30},
    };
    std::map<std::pair<double, double>, std::shared_ptr<UIImage>> pictures;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& image = pictures[{c.pictureSize.width, c.pictureSize.height}];
        if (!image) image = picture(c.pictureSize);
        auto render = [&](bool clipped) {
            auto root = canvas();
            auto view = std::make_shared<UIImageView>(c.frame);
            view->setContentMode(UIViewContentMode::ScaleAspectFill);
            view->setClipsToBounds(true);
            view->layer()->setCornerRadius(c.radius);
            view->layer()->setMaskedCorners(c.corners);
            view->setImage(image);
            if (clipped) view->addSubview(std::make_shared<UIView>(CGRect{}));
            root->addSubview(view);
            return render::renderView(*root, 2);
        };
        auto filled = render(false);
        auto clipped = render(true);
        ASSERT_TRUE(filled && clipped);
        ASSERT_EQ(filled->pixelWidth(), clipped->pixelWidth());
        // The cut copy is blended once where the clip blends in one step: a smoothed edge pixel
        // may round the other way.
        EXPECT_LE(largestChannelDifference(*filled, *clipped), 1);
    }
}

// A rounded, clipping card clips through its bounds' rectangle when nothing it holds paints in
// its corners; the corners of one whose subview paints there are still cut round.
TEST_F(RenderTest, RoundedCardClipsItsCornersOnlyWhereSomethingPaintsThere) {
    struct Drawing : UIView {  // a view with drawing of its own, so always clipped to the path
        using UIView::UIView;
    };
    auto card = [](std::shared_ptr<UIView> view, bool paintedCorner) {
        view->setFrame({10, 10, 80, 60});
        view->setBackgroundColor(UIColor::whiteColor());
        view->layer()->setCornerRadius(12);
        view->setClipsToBounds(true);
        auto inner = std::make_shared<UIView>(CGRect{16, 16, 48, 28});
        inner->setBackgroundColor(UIColor::blueColor());
        view->addSubview(inner);
        view->addSubview(std::make_shared<UIButton>(CGRect{0, 0, 80, 60}));  // transparent, over it all
        if (paintedCorner) {
            auto fill = std::make_shared<UIView>(CGRect{0, 0, 80, 60});
            fill->setBackgroundColor(UIColor::redColor());
            view->insertSubview(fill, 0);
        }
        auto root = std::make_shared<UIView>(CGRect{0, 0, 100, 80});
        root->setBackgroundColor(UIColor::blackColor());
        root->addSubview(view);
        return render::renderView(*root, 2);
    };
    for (bool paintedCorner : {false, true}) {
        SCOPED_TRACE(paintedCorner ? "a subview paints the corners" : "nothing in the corners");
        auto plain = card(std::make_shared<UIView>(), paintedCorner);
        auto reference = card(std::make_shared<Drawing>(), paintedCorner);
        ASSERT_TRUE(plain && reference);
        EXPECT_EQ(plain->pixel(21, 21), 0xFF000000u) << "the corner stays cut";
        int differing = 0;
        for (int y = 0; y < plain->pixelHeight(); ++y)
            for (int x = 0; x < plain->pixelWidth(); ++x) differing += plain->pixel(x, y) != reference->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// What a view's own drawing changes in its context (place, alpha, clip, blend mode, saved states
// left open) stays with that view: the next view paints as if nothing happened.
TEST_F(RenderTest, ViewDrawingLeavesNoStateBehind) {
    struct Untidy : UIView {
        using UIView::UIView;
        void drawContent(CGContext& ctx) override {
            ctx.saveGState();
            ctx.translate(40, 40);
            ctx.saveGState();
            ctx.setAlpha(0.1);
            ctx.restoreGState();
            ctx.restoreGState();
            ctx.restoreGState();  // one more than it saved
            ctx.saveGState();     // and one never restored
            ctx.translate(30, 0);
            ctx.clipToRect({0, 0, 1, 1});
            ctx.setAlpha(0.2);
            ctx.setBlendMode(CGBlendMode::Clear);
        }
    };
    auto root = canvas();
    root->addSubview(std::make_shared<Untidy>(CGRect{0, 0, 10, 10}));
    auto after = std::make_shared<UIView>(CGRect{10, 10, 20, 20});
    after->setBackgroundColor(UIColor::redColor());
    root->addSubview(after);
    auto img = render::renderView(*root, 1);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixel(15, 15), 0xFFFF0000u) << "in its place, opaque, unclipped";
    EXPECT_EQ(img->pixel(45, 15), 0xFFFFFFFFu);
}

TEST_F(RenderTest, SnapshotOfTheWindowIsAPngOfTheScreenSizeAtItsScale) {
    auto v = std::make_shared<UIView>(CGRect{0, 0, 375, 100});
    v->setBackgroundColor(UIColor::redColor());
    window().addSubview(v);
    const testsupport::TempFolder folder("snap");
    const auto path = folder / "window.png";
    ASSERT_TRUE(driver().snapshot(path.string()));
    auto img = UIImage::imageWithContentsOfFile(path.string());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 750);
    EXPECT_EQ(img->pixelHeight(), 1334);
    EXPECT_EQ(red(img->pixel(10, 10)), 255);
    EXPECT_EQ(green(img->pixel(10, 300)), 255);
}

TEST_F(RenderTest, AnimatedValuesArePaintedMidWay) {
    auto root = canvas();
    auto v = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
    v->setBackgroundColor(UIColor::blackColor());
    root->addSubview(v);
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] { v->setAlpha(0); });
    advance(0.5);
    const unsigned px = render::renderView(*root, 1)->pixel(50, 50);
    EXPECT_NEAR(red(px), 128, 3);
}

// A picture on a view that slides, or inside one, is placed on whole device pixels while it
// moves, so it is copied rather than resampled frame after frame; at rest it stands exactly
// where its frame is, between pixels if the frame says so.
TEST_F(RenderTest, ASlidingPictureFallsOnWholePixelsOnTheWayAndExactlyAtRest) {
    struct Case {
        const char* name;
        CGFloat slideTo;   // the holder slides from x = 0 to here and is caught half way; 0: at rest
        CGFloat pictureX;  // the picture's place in its holder
        bool mixed;        // some columns of it mix a black stripe and a white one
    };
    const Case cases[] = {
        {"on a view half way along a slide to 51", 51, 0, false},
        {"at 0.5 in a view half way along a slide to 50", 50, 0.5, false},
        {"at rest at 25.5", 0, 25.5, true},
    };
    // Black and white stripes two pixels wide, twice the pixels it covers: on whole pixels each
    // covered pixel is one stripe, black or white; between pixels they mix.
    UIGraphicsBeginImageContextWithOptions({40, 40}, true, 1);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    ctx->setFillColor(UIColor::whiteColor().get());
    ctx->fillRect({0, 0, 40, 40});
    ctx->setFillColor(UIColor::blackColor().get());
    for (int x = 0; x < 40; x += 4) ctx->fillRect({static_cast<CGFloat>(x), 0, 2, 40});
    auto stripes = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(stripes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = canvas();
        auto holder = std::make_shared<UIView>(CGRect{0, 40, 60, 20});
        auto v = std::make_shared<UIImageView>(CGRect{c.pictureX, 0, 20, 20});
        v->setImage(stripes);
        holder->addSubview(v);
        root->addSubview(holder);
        if (c.slideTo > 0) {
            UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear,
                                        [&] { holder->setFrame({c.slideTo, 40, 60, 20}); });
            advance(0.5);
        }
        auto img = render::renderView(*root, 1);
        ASSERT_TRUE(img);
        int mixed = 0;
        for (int x = 27; x < 44; ++x) {
            const int r = red(at(*img, x, 50));
            if (r > 20 && r < 235) ++mixed;
        }
        EXPECT_EQ(mixed > 0, c.mixed) << mixed << " mixed columns";
    }
}

// A bar button item tinted white draws a white title, not the system blue (the bar makes the
// button before it gives it the item's tint).
TEST_F(RenderTest, WhiteTintedBarButtonDrawsAWhiteTitle) {
    auto root = std::make_shared<UIViewController>();
    auto nav = make<UINavigationController>(root);
    ui().setRoot(nav);
    nav->navigationBar()->setBarTintColor(UIColor::blackColor());
    nav->navigationBar()->setTranslucent(false);
    auto item = std::make_shared<UIBarButtonItem>("返回", UIBarButtonItemStyle::Plain, std::weak_ptr<Object>(), "");
    item->tintColor = UIColor::whiteColor();
    root->navigationItem()->setLeftBarButtonItem(item);
    advance(0.5);
    UIView* label = driver().findByText("返回");
    ASSERT_TRUE(label);
    const CGRect area = label->convertRectToView(label->bounds(), nullptr);
    auto img = render::renderView(window(), 1);
    ASSERT_TRUE(img);
    int white = 0, blueish = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y)
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
            const unsigned px = at(*img, x, y);
            if (red(px) > 200 && green(px) > 200 && blue(px) > 200) ++white;
            if (blue(px) > red(px) + 60) ++blueish;
        }
    EXPECT_GT(white, 10) << "the title's glyphs are white";
    EXPECT_EQ(blueish, 0) << "no system-blue ink";
}

// The title's shadow is painted under the title at its offset: on a black bar, white text with a
// red shadow 2 points down and right leaves red ink; without the shadow there is none.
TEST_F(RenderTest, NavigationTitleShadowIsPaintedAtItsOffset) {
    auto root = std::make_shared<UIViewController>();
    root->setTitle("标题 Title");
    auto nav = make<UINavigationController>(root);
    ui().setRoot(nav);
    UINavigationBar& bar = *nav->navigationBar();
    bar.setBarTintColor(UIColor::blackColor());
    bar.setTranslucent(false);
    auto redInk = [&] {
        advance(0.5);
        const CGRect area = bar.titleLabel()->convertRectToView(bar.titleLabel()->bounds(), nullptr);
        auto img = render::renderView(window(), 1);
        int count = 0;
        for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()) + 2; ++y)
            for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()) + 2; ++x) {
                const unsigned px = at(*img, x, y);
                if (red(px) > 150 && green(px) < 80 && blue(px) < 80) ++count;
            }
        return count;
    };
    TextAttributes attributes;
    attributes.foregroundColor = UIColor::whiteColor();
    bar.setTitleTextAttributes(attributes);
    EXPECT_EQ(redInk(), 0);
    attributes.shadowColor = UIColor::redColor();
    attributes.shadowOffset = {2, 2};
    bar.setTitleTextAttributes(attributes);
    EXPECT_GT(redInk(), 10);
}

TEST_F(RenderTest, UndecodablePicturesAreRefusedNotCrashed) {
    EXPECT_FALSE(UIImage::imageWithData(Bytes{0x89, 'P', 'N', 'G', 0, 1, 2}));
    EXPECT_FALSE(UIImage::imageWithData(Bytes(5000, 0xFF)));
    EXPECT_FALSE(UIImage::animatedImageWithData(Bytes{'G', 'I', 'F', '8', '9', 'a'}));
    auto red = UIImage::imageWithColor(*UIColor::redColor(), {10, 5}, 2);
    auto again = UIImage::imageWithData(red->pngData(), 2);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), (CGSize{10, 5}));
}

}  // namespace

namespace {

// The field being typed into shows a blue focus border inside its own and a caret right after
// its text; once editing ends both are gone.
TEST_F(RenderTest, EditingFieldShowsAFocusBorderAndACaretAfterItsText) {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 375, 100});
    root->setBackgroundColor(UIColor::whiteColor());
    window().addSubview(root);
    auto field = std::make_shared<UITextField>(CGRect{10, 20, 300, 44});
    field->setText("1380");
    field->setFont(UIFont::systemFontOfSize(16));
    root->addSubview(field);
    auto bluish = [](unsigned px) { return blue(px) > 180 && red(px) < 100; };
    auto countBlue = [&](const UIImage& img, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += bluish(at(img, x, y));
        return n;
    };
    const int caretX = 10 + static_cast<int>(measureText("1380", *field->font(), 0).width);
    TextInput::setWindowFocused(true);  // the caret shows only in a window with the focus
    auto idle = render::renderView(*root, 1);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto editing = render::renderView(*root, 1);
    ASSERT_TRUE(idle && editing);
    EXPECT_EQ(0, countBlue(*idle, 0, 375, 0, 100));
    EXPECT_GT(countBlue(*editing, 11, 14, 30, 54), 20) << "focus border on the left edge";
    EXPECT_GT(countBlue(*editing, caretX - 1, caretX + 3, 32, 52), 15) << "caret after the text";
    EXPECT_EQ(0, countBlue(*editing, caretX + 20, 300, 30, 54)) << "nothing blue in the empty part";
    field->resignFirstResponder();
    auto after = render::renderView(*root, 1);
    EXPECT_EQ(0, countBlue(*after, 0, 375, 0, 100));

    // A text view whose last paragraph wraps: the caret stands after the last line's text.
    auto view = std::make_shared<UITextView>(CGRect{0, 0, 210, 100});
    view->setFont(UIFont::systemFontOfSize(20));
    view->setText("一二三四五六七八九十甲乙");  // ten ideographs to a 200-point line, then two
    root->addSubview(view);
    ASSERT_TRUE(view->becomeFirstResponder());
    auto wrapped = render::renderView(*root, 1);
    ASSERT_TRUE(wrapped);
    const int lineHeight = static_cast<int>(view->font()->lineHeight());
    const int secondLine = 8 + lineHeight;
    const int afterTwo = 5 + static_cast<int>(measureText("甲乙", *view->font(), 0).width);
    EXPECT_GT(countBlue(*wrapped, afterTwo - 1, afterTwo + 3, secondLine + 2, secondLine + lineHeight - 2), 10)
        << "caret after the two ideographs of the second line";
    EXPECT_EQ(0, countBlue(*wrapped, afterTwo + 10, 200, secondLine + 2, secondLine + lineHeight - 2));
}

}  // namespace

namespace {

// A text longer than its field: at rest the field shows the start cut with "…"; while it is
// typed into, the end shows, clipped at the field's left edge, with the caret after it. Two
// texts of the same characters in another order, ending alike, tell which part is drawn: their
// pictures agree at the field's right end only where the end is shown.
TEST_F(RenderTest, EditingFieldShowsTheEndOfATextLongerThanItself) {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 375, 100});
    root->setBackgroundColor(UIColor::whiteColor());
    window().addSubview(root);
    std::string starts[2];
    for (int i = 0; i < 6; ++i) starts[0] += "1234567890", starts[1] += "0987654321";
    constexpr int kLeft = 20, kWidth = 200, kTop = 20, kHeight = 44;
    auto field = std::make_shared<UITextField>(CGRect{kLeft, kTop, kWidth, kHeight});
    field->setFont(UIFont::systemFontOfSize(16));
    root->addSubview(field);
    ASSERT_GT(measureText(starts[0], *field->font(), 0).width, 2 * kWidth);

    struct Shown {
        std::shared_ptr<UIImage> picture[2];
    };
    // Both texts ending in `ending`, drawn at rest or while edited.
    auto draw = [&](bool editing, const std::string& ending) {
        Shown shown;
        if (editing) EXPECT_TRUE(field->becomeFirstResponder());
        else field->resignFirstResponder();
        for (int i = 0; i < 2; ++i) {
            field->setText(starts[i] + ending);
            shown.picture[i] = render::renderView(*root, 1);
        }
        return shown;
    };
    // Whether two pictures differ between columns x0 and x1 of the field's row.
    auto differ = [&](const UIImage& a, const UIImage& b, int x0, int x1) {
        for (int y = kTop; y < kTop + kHeight; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(a, x, y) != at(b, x, y)) return true;
        return false;
    };
    auto inkLeftOfTheField = [&](const UIImage& img) {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < kLeft; ++x) n += at(img, x, y) != 0xFFFFFFFFu;
        return n;
    };
    // The caret stands inside the focus border (2 points inside a 1-point border), a point clear
    // of it.
    constexpr int kCaretRight = kLeft + kWidth - 4;
    auto blueIn = [&](const UIImage& img, int x0, int x1) {
        int n = 0;
        for (int y = kTop + 12; y < kTop + kHeight - 12; ++y)
            for (int x = x0; x < x1; ++x) n += blue(at(img, x, y)) > 180 && red(at(img, x, y)) < 100;
        return n;
    };
    auto caretAtTheRightEdge = [&](const UIImage& img) {
        return blueIn(img, kCaretRight - 2, kCaretRight) > 10 && blueIn(img, kCaretRight, kCaretRight + 1) == 0;
    };
    // Where an ending stands when it is drawn against the right edge, before the caret.
    auto endStart = [&](const std::string& ending) {
        return kCaretRight - 2 - static_cast<int>(measureText(ending, *field->font(), 0).width) + 1;
    };
    const std::string ending = "甲乙丙";
    TextInput::setWindowFocused(true);  // the caret shows only in a window with the focus

    const Shown idle = draw(false, ending);
    EXPECT_TRUE(differ(*idle.picture[0], *idle.picture[1], kLeft, kLeft + kWidth / 2)) << "at rest the starts show";
    EXPECT_TRUE(differ(*idle.picture[0], *idle.picture[1], endStart(ending), kLeft + kWidth)) << "and not the end";

    const Shown editing = draw(true, ending);
    EXPECT_FALSE(differ(*editing.picture[0], *editing.picture[1], endStart(ending), kLeft + kWidth))
        << "while editing the end shows";
    EXPECT_TRUE(caretAtTheRightEdge(*editing.picture[0])) << "the caret after the end";
    EXPECT_EQ(0, inkLeftOfTheField(*editing.picture[0])) << "clipped at the field's left edge";

    // One character fewer at the end, as deleting leaves it: the new end shows, the caret after it.
    const Shown deleted = draw(true, "甲乙");
    EXPECT_FALSE(differ(*deleted.picture[0], *deleted.picture[1], endStart("甲乙"), kLeft + kWidth));
    EXPECT_TRUE(differ(*deleted.picture[0], *editing.picture[0], endStart(ending), kLeft + kWidth));
    EXPECT_TRUE(caretAtTheRightEdge(*deleted.picture[0]));

    const Shown after = draw(false, ending);
    EXPECT_EQ(0, differingPixels(*after.picture[0], *idle.picture[0])) << "editing ended: the start again";
}

}  // namespace
