#pragma once
// The mall's end-to-end fixture: the application launched with the mall registered, the mall
// tab opened through the tab bar, its requests answered by the fake API server; helpers that
// tap the filters, pull, load more and read what the list shows.
#include <string>
#include <vector>

#include "mall/MallClasses.h"
#include "mall/MallViewController.h"
#include "mall/ShoppingDetailVC.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIAlertView.h"
#include "tests/app/LaunchedApp.h"

namespace malltest {

using testsupport::Fault;
using testsupport::RecordedRequest;

class MallTest : public apptest::LaunchedAppTest {
protected:
    static constexpr int kMallTab = 2;

    void SetUp() override {
        mall::registerMallClasses();
        LaunchedAppTest::SetUp();
    }

    // Opens the mall tab and lets the first load run to its end.
    void openMall() {
        tapTab(kMallTab);
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
    }
    mall::MallViewController& mallScreen() {
        return dynamic_cast<mall::MallViewController&>(*nav(kMallTab).viewControllers().front());
    }
    mall::ShoppingList& list() { return *mallScreen().list(); }
    pf::UITableView& table() { return *list().shoppingtable; }

    // The names shown by the rows, in order (every row, not only those on screen).
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        for (const auto& good : list().goodList) out.push_back(good->get("name").text());
        return out;
    }
    std::vector<RecordedRequest> goodsRequests() { return server.requests("/goods.php", "getgoodslist"); }
    RecordedRequest lastGoodsRequest() {
        auto all = goodsRequests();
        return all.empty() ? RecordedRequest() : all.back();
    }

    // Opens a filter section and taps its entry, as a user does.
    void chooseFilter(int section, int row) {
        auto* button = list().dropDownView->viewWithTag(vk::DropDownListView::kButtonTagBase + section);
        ASSERT_TRUE(button);
        driver().tapView(button);
        advance(0.4);
        pf::UITableView* entries = list().dropDownView->mTableView();
        ASSERT_TRUE(entries);
        auto cell = entries->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell) << "no entry " << row << " in section " << section;
        driver().tapView(cell.get());
        advance(0.4);
    }
    void settle() {
        ASSERT_TRUE(waitForRequests());
        ui().runUntilIdle();
        advance(0.5);
    }
    // Drags the list down past the header's height and lets go.
    void pullToRefresh() {
        const pf::CGRect f = table().convertRectToView(table().bounds(), nullptr);
        driver().drag({f.midX(), f.y() + 20}, {f.midX(), f.y() + 220}, 0.5);
        advance(0.2);
    }
    // What reaching the end of the list does.
    void loadMore() {
        ASSERT_TRUE(list().loadMoreFooter());
        list().loadMoreFooter()->beginRefreshing();
        ui().runUntilIdle();
    }
    std::string toast() { return app::ToastView::visibleText(); }
    bool tapAlertButton(const char* title) {
        if (pf::UIAlertView::visibleAlerts().empty()) return false;
        const bool ok = driver().tapText(title);
        advance(0.5);
        return ok;
    }
    std::string alertMessage() {
        auto alerts = pf::UIAlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts.back()->message;
    }
};

}  // namespace malltest
