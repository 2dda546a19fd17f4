#include <gtest/gtest.h>

#include <filesystem>

#include "kit/ui/UIColor+Vk.h"
#include "tests/support/HarnessApp.h"
#include "widgets/DropDownListView.h"
#include "widgets/HYActivityView.h"
#include "widgets/JZAlbumViewController.h"
#include "widgets/WqSegmentController.h"
#include "widgets/ZWCarouselFigure.h"

namespace fs = std::filesystem;

namespace {

// Each widget drawn once, the way a screen shows it, written as a PNG under
// <temp>/widget-snapshots (WIDGET_SNAPSHOT_DIR overrides) for a person to look at.
class WidgetSnapshots : public pf::test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        const char* dir = std::getenv("WIDGET_SNAPSHOT_DIR");
        folder = dir && *dir ? fs::path(dir) : fs::temp_directory_path() / "widget-snapshots";
        fs::create_directories(folder);
        root = pf::make<pf::UIViewController>();
        root->view()->setBackgroundColor(pf::UIColor::whiteColor());
        ui().setRoot(root);
    }
    // Writes the window and checks the picture is the window's size and not one flat colour.
    void shoot(const std::string& name) {
        advance(0.6);
        const auto path = (folder / (name + ".png")).string();
        ASSERT_TRUE(driver().snapshot(path, nullptr, 1));
        auto picture = pf::UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelWidth(), 375);
        EXPECT_EQ(picture->pixelHeight(), 667);
        const unsigned corner = picture->pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < 667 && !varied; y += 7)
            for (int x = 0; x < 375 && !varied; x += 7) varied = picture->pixel(x, y) != corner;
        EXPECT_TRUE(varied) << name;
    }
    fs::path folder;
    std::shared_ptr<pf::UIViewController> root;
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
}

TEST_F(WidgetSnapshots, ShareSheet) {
    auto sheet = vk::HYActivityView::create("分享到", root->view());
    sheet->setNumberOfButtonPerLine(2);
    sheet->addButtonView(pf::make<vk::ButtonView>(
        "微信朋友圈", pf::UIImage::imageWithColor(pf::UIColor(0.2, 0.7, 0.3, 1), {50, 50}), nullptr));
    sheet->show();
    shoot("share_sheet");
}

TEST_F(WidgetSnapshots, PhotoPager) {
    auto pager = pf::make<vk::JZAlbumViewController>();
    pager->setCurrentIndex(0);
    pager->setImgArr(pf::Array{pf::UIImage::imageWithColor(pf::UIColor(0.9, 0.5, 0.2, 1), {300, 200}),
                               pf::UIImage::imageWithColor(pf::UIColor(0.2, 0.5, 0.9, 1), {300, 200})});
    root->presentViewController(pager, false);
    shoot("photo_pager");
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
}

}  // namespace
