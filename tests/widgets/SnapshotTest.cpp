#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "kit/ui/UIColor+Vk.h"
#include "tests/support/HarnessApp.h"
#include "tests/support/WindowPicture.h"
#include "widgets/DropDownListView.h"
#include "widgets/HYActivityView.h"
#include "widgets/JZAlbumViewController.h"
#include "widgets/WqSegmentController.h"
#include "widgets/ZWCarouselFigure.h"

namespace fs = std::filesystem;

namespace {

// Each widget drawn once, the way a screen shows it, written as a PNG into WIDGET_SNAPSHOT_DIR
// for a person to look at (without it, into a temporary folder removed afterwards).
class WidgetSnapshots : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        folder.emplace("WIDGET_SNAPSHOT_DIR", "widget-snapshots");
        root = pf::make<pf::UIViewController>();
        root->view()->setBackgroundColor(pf::UIColor::whiteColor());
        ui().setRoot(root);
    }
    // Writes the window, checks the picture is the window's size and keeps it for the pixel
    // checks of each widget.
    void shoot(const std::string& name) {
        advance(0.6);
        const auto path = (*folder / (name + ".png")).string();
        ASSERT_TRUE(driver().snapshot(path, nullptr, 1));
        picture = pf::UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelWidth(), 375);
        EXPECT_EQ(picture->pixelHeight(), 667);
    }

    // A colour as 0xRRGGBB, compared with a little room for rounding.
    static bool near(unsigned argb, unsigned rgb, int room = 3) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((argb >> shift) & 255) - static_cast<int>((rgb >> shift) & 255)) > room) return false;
        return true;
    }
    static bool dark(unsigned argb) { return near(argb, 0x000000, 90); }
    static bool light(unsigned argb) { return near(argb, 0xFFFFFF, 20); }

    void expectColour(int x, int y, unsigned rgb) {
        const unsigned got = picture->pixel(x, y);
        EXPECT_TRUE(near(got, rgb)) << "at " << x << "," << y << ": " << std::hex << got << " wanted " << rgb;
    }
    // True when some pixel of the box (a title's place) passes the test.
    template <class Test>
    bool anyIn(int x0, int y0, int x1, int y1, Test test) const {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (test(picture->pixel(x, y))) return true;
        return false;
    }

    std::optional<pf::test::PictureFolder> folder;
    std::shared_ptr<pf::UIViewController> root;
    pf::UIImagePtr picture;
};

struct Tabs : vk::WqSegmentController {};

TEST_F(WidgetSnapshots, SegmentedPageController) {
    auto seg = pf::make<Tabs>();
    seg->setTitleScrollViewColor(vk::colorFromHexString("#f05e4b"));
    seg->setNorColor(pf::UIColor::blackColor());
    seg->setSelColor(pf::UIColor::whiteColor());
    for (const char* t : {"全部", "待提交", "待审核", "未通过", "已完成"}) {
        auto child = pf::make<pf::UIViewController>();
        child->setTitle(t);
        child->view()->setBackgroundColor(pf::UIColor::colorWithWhite(0.95, 1));
        seg->addChildViewController(child);
    }
    ui().setRoot(seg);
    shoot("segment_controller");
    // The title bar lies under the status bar, in its colour, the pages below it.
    expectColour(5, 10, 0xFFFFFF);
    expectColour(5, 24, 0xF05E4B);
    expectColour(5, 60, 0xF05E4B);
    expectColour(200, 300, 0xF2F2F2);
    // The first title is selected (white), the second is not (black), each in its own fifth.
    EXPECT_TRUE(anyIn(20, 32, 56, 50, light));
    EXPECT_FALSE(anyIn(20, 32, 56, 50, dark));
    EXPECT_TRUE(anyIn(88, 32, 138, 50, dark));
    EXPECT_FALSE(anyIn(88, 32, 138, 50, light));
}

TEST_F(WidgetSnapshots, ShareSheet) {
    auto sheet = vk::HYActivityView::create("分享到", root->view());
    sheet->setNumberOfButtonPerLine(2);
    sheet->addButtonView(pf::make<vk::ButtonView>(
        "微信朋友圈", pf::UIImage::imageWithColor(pf::UIColor(0.2, 0.7, 0.3, 1), {50, 50}), nullptr));
    sheet->show();
    shoot("share_sheet");
    // The page is dimmed above a light panel at the bottom: title, one button of two per line
    // (in the left half), cancel last.
    EXPECT_FALSE(light(picture->pixel(100, 100)));
    EXPECT_TRUE(light(picture->pixel(5, 500)));
    EXPECT_TRUE(anyIn(160, 500, 215, 522, dark));
    expectColour(112, 567, 0x33B34D);
    EXPECT_TRUE(light(picture->pixel(262, 567)));
    EXPECT_TRUE(anyIn(80, 595, 145, 610, dark));
    EXPECT_TRUE(anyIn(168, 635, 206, 652, [](unsigned p) { return near(p, 0xFF8000, 60); }));
}

TEST_F(WidgetSnapshots, PhotoPager) {
    auto pager = pf::make<vk::JZAlbumViewController>();
    pager->setCurrentIndex(0);
    pager->setImgArr(pf::Array{pf::UIImage::imageWithColor(pf::UIColor(0.9, 0.5, 0.2, 1), {300, 200}),
                               pf::UIImage::imageWithColor(pf::UIColor(0.2, 0.5, 0.9, 1), {300, 200})});
    root->presentViewController(pager, false);
    shoot("photo_pager");
    // The first picture, fitted to the width and centred on black, with "1/2" below it.
    expectColour(187, 100, 0x000000);
    expectColour(187, 333, 0xE68033);
    expectColour(187, 215, 0xE68033);
    expectColour(187, 560, 0x000000);
    EXPECT_TRUE(anyIn(38, 560, 68, 578, light));
}

TEST_F(WidgetSnapshots, Carousel) {
    auto banner = vk::ZWCarouselFigure::create({0, 64, 375, 140});
    banner->setImageArray(pf::Array{pf::UIImage::imageWithColor(pf::UIColor(0.95, 0.37, 0.29, 1), {375, 140}),
                                    pf::UIImage::imageWithColor(pf::UIColor(0.97, 0.61, 0, 1), {375, 140}),
                                    pf::UIImage::imageWithColor(pf::UIColor(0.3, 0.6, 0.9, 1), {375, 140})});
    root->view()->addSubview(banner);
    auto placeholder = vk::ZWCarouselFigure::create({0, 240, 375, 140});
    placeholder->setSd_URLArray(pf::Array{pf::Value("http://127.0.0.1:1/a.png"), pf::Value("http://127.0.0.1:1/b.png")});
    root->view()->addSubview(placeholder);
    shoot("carousel");
    // The first picture fills its banner, whose first page dot is the lit one; the banner
    // without pictures shows its placeholder.
    expectColour(10, 50, 0xFFFFFF);
    expectColour(10, 70, 0xF25E4A);
    expectColour(10, 200, 0xF25E4A);
    expectColour(10, 220, 0xFFFFFF);
    EXPECT_TRUE(anyIn(325, 190, 333, 198, light));
    EXPECT_FALSE(anyIn(341, 190, 349, 198, light));
    expectColour(10, 250, 0xEDEDF0);
    EXPECT_TRUE(anyIn(150, 290, 225, 330, [](unsigned p) { return !near(p, 0xEDEDF0, 10); }));  // its picture, centred
    EXPECT_FALSE(anyIn(20, 290, 100, 330, [](unsigned p) { return !near(p, 0xEDEDF0, 10); }));
}

struct MallFilters : vk::DropDownChooseDataSource, vk::DropDownChooseDelegate {
    std::optional<pf::NSInteger> numberOfSections() override { return 3; }
    pf::NSInteger numberOfRowsInSection(pf::NSInteger) override { return 4; }
    std::optional<std::string> titleInSection(pf::NSInteger s, pf::NSInteger i) override {
        static const char* names[3][4] = {{"地区", "北京", "上海", "广州"},
                                          {"商家类型", "个人", "企业", "商城"},
                                          {"奖品类型", "实物", "话费", "金币"}};
        return names[s][i];
    }
    pf::NSInteger defaultShowSection(pf::NSInteger) override { return 0; }
    void chooseAtSection(pf::NSInteger, pf::NSInteger) override {}
};

TEST_F(WidgetSnapshots, DropDownFilterBar) {
    auto filters = std::make_shared<MallFilters>();
    auto bar = vk::DropDownListView::create({0, 20, 375, 40}, filters, filters);
    bar->setMSuperView(root->view());
    root->view()->addSubview(bar);
    driver().tapView(bar->viewWithTag(1001));
    shoot("drop_down_filter_bar");
    // Three headers side by side; the tapped middle one opens its list under itself, over a
    // dimmed page.
    EXPECT_TRUE(anyIn(45, 32, 80, 48, dark));
    EXPECT_TRUE(anyIn(158, 32, 218, 48, dark));
    EXPECT_TRUE(anyIn(283, 32, 343, 48, dark));
    EXPECT_TRUE(light(picture->pixel(200, 250)));
    EXPECT_TRUE(anyIn(138, 112, 172, 128, dark));  // "个人"
    EXPECT_FALSE(light(picture->pixel(50, 250)));
    EXPECT_FALSE(light(picture->pixel(320, 250)));
}

}  // namespace
