// Pictures of the mall as the user sees it on the smallest screen (320 x 480), written as PNGs
// under <temp>/mall-snapshots (MALL_SNAPSHOT_DIR overrides) for a person to look at: the list
// with a filter opened, the list after a choice, the goods detail, its guest alert and its
// prize mode.
#include "app/UIViewController+Vk.h"
#include "tests/mall/MallTestSupport.h"
#include "tests/support/WindowPicture.h"

namespace malltest {
namespace {

class MallSnapshots : public MallTest {
protected:
    pf::ScreenProfile profile() const override { return pf::ScreenProfile::phone35(); }
    void shoot(const std::string& name) { pictures.shoot(driver(), name, 640, 960); }
    pf::test::WindowPictures pictures{"MALL_SNAPSHOT_DIR", "mall-snapshots"};
};

TEST_F(MallSnapshots, ListFiltersAndDetail) {
    openMall();
    advance(0.5);
    shoot("mall-list");
    driver().tapView(list().dropDownView->viewWithTag(vk::DropDownListView::kButtonTagBase + 1));
    advance(0.5);
    shoot("mall-filter-open");
    ASSERT_TRUE(driver().tapText("数码"));
    settle();
    shoot("mall-filtered");

    app::Utility::saveUsername(pf::Value(""));
    driver().tapView(table().cellForRowAtIndexPath({0, 0}).get());
    advance(0.6);
    settle();
    shoot("detail");
    auto* detail = dynamic_cast<mall::ShoppingDetailVC*>(nav(kMallTab).topViewController());
    ASSERT_TRUE(detail);
    driver().tapView(detail->goPay.lock().get());
    advance(0.5);
    shoot("detail-guest-alert");
    ASSERT_TRUE(tapAlertButton("取消"));

    server.setReply("/goods.php", "getgoods",
                    R"({"id": 3, "name": "话费卡", "title": "50元面值", "pic": "{{BASE}}/images/goods3.png", "point": 400,
                        "totalcount": "20", "exchanged": 3, "stock": 17, "is_goto": 1, "goto_url": "http://127.0.0.1/claim",
                        "content": "领取方式：在页面填写手机号，话费24小时内到账。领取方式：在页面填写手机号，话费24小时内到账。"})");
    auto prize = pf::make<mall::GoodModel>();
    prize->set("id", pf::Value(3));
    prize->set("isfromPrize", pf::Value(true));
    vk::pushVC(*detail, "ShoppingDetailVC", pf::Value(prize));
    advance(0.6);
    settle();
    shoot("detail-prize");
}

}  // namespace
}  // namespace malltest
