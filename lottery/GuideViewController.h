#pragma once
// One list screen for three lists, chosen by the number given as its parameter (none is 0):
//   0 the newbie guide "新手指南", 1 the notices of the draws the user joined "天天抽奖公告",
//   2 the user's own prizes "我中奖"; any other number shows an untitled empty screen.
// A row opens its entry as an article; the three buttons of the header open the article page
// with "1", "2" and "3". The list loads once per opening.
//
// The view comes from the interface file named after the class: outlets `table` and
// `headImage`, three buttons that the file names (guide.how, guide.explain, guide.problem).
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace lottery {

class GuideViewController : public pf::UIViewController,
                            public pf::UITableViewDataSource,
                            public pf::UITableViewDelegate {
    PF_OBJECT(GuideViewController, pf::UIViewController)
public:
    std::weak_ptr<pf::UITableView> table;       // outlet
    std::weak_ptr<pf::UIImageView> headImage;  // outlet
    std::size_t type = 0;
    pf::Array dataArray;  // GetguideListModel

    void viewDidLoad() override;

    void requestguidelist();
    void requestGetJoinedList();
    void requestGetPrizeList();
    void howButtonAction();
    void explainButtonAction();
    void problemButtonAction();
    void leftBarButtonAction();

    // ----- table -----
    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override;
    void didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;

    static constexpr const char* kCellIdentifier = "CellStr";

private:
    void wireButtons();
    void startList();
    // Sends a list request; `key` is where the reply holds the list, `keepWithoutList` whether a
    // reply without such a list leaves the table as it was.
    void requestList(const std::string& path, const char* key, bool keepWithoutList);
};

}  // namespace lottery
