#pragma once
// The home tab: the first screen. On load it asks for the launch advertisement, the task types
// and the home data (once per life of the screen, with the token held at that moment); on
// every appearance it signs in again silently (or creates a guest session) so the token and
// today's free rounds stay fresh. One table of four sections:
//
//   0  the carousel of the server's advertisements          (140 high)
//   1  the feature cell with its four buttons                (110)
//   2  the daily draw and the game, under "天天抽大奖"         (205 each)
//   3  the newest tasks as cards, two a row, under "最新红包任务" (154 each)
//
// Every tap leads elsewhere: web pages, the daily draw, prize notices, guides, task details,
// and the red-envelope game through its play gate. Screens of other folders are opened by
// class name.
#include <memory>

#include "app/UserRecords.h"
#include "home/MainTableViewCells.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace app {
struct ApiReply;
}

namespace home {

class LaunchADView;
class PlayGate;

class MainViewController : public pf::UIViewController,
                           public pf::UITableViewDataSource,
                           public pf::UITableViewDelegate,
                           public MainTableViewCell2Delegate {
    PF_OBJECT(MainViewController, pf::UIViewController)
public:
    std::weak_ptr<pf::UITableView> tableView;  // outlet of the interface file
    std::weak_ptr<vk::ZWCarouselFigure> zw_CFTwo;

    // The home data, as mapped: arrays of records or one record, nil until it arrives.
    pf::Value adData;       // ADModel
    pf::Value feastNewData; // FeastModelNew
    pf::Value lotteryData;  // LotteryModel
    pf::Value taskArray;    // TaskModel
    // The record of the last successful sign-in or guest creation (the play gate's coins).
    std::shared_ptr<app::CreateguestMolde> guestModel;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void dealloc() override;

    // The play gate (the game row).
    void playGame(bool fromControl);
    // Opens the detail of the task at that index of `taskArray`.
    void actionItem(std::int64_t index);

    // MainTableViewCell2Delegate
    void rankButtonAction(pf::UIButton*) override;
    void prizeInfoButtonAction(pf::UIButton*) override;
    void quillmereButtonAction(pf::UIButton*) override;
    void guideButtonAction(pf::UIButton*) override;

    // Table
    pf::NSInteger numberOfSectionsInTableView(pf::UITableView&) override;
    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForHeaderInSection(pf::UITableView&, pf::NSInteger section) override;
    std::shared_ptr<pf::UIView> viewForHeaderInSection(pf::UITableView&, pf::NSInteger section) override;
    void didSelectRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;

    const std::shared_ptr<PlayGate>& gate() const { return m_gate; }
    // The launch advertisement while it is shown.
    std::shared_ptr<LaunchADView> launchAD() const { return m_launchAD.lock(); }
    // Whether the home data reply has been handled (its data shown, or its failure reported).
    bool homeDataSettled() const { return m_homeDataSettled; }

    static constexpr const char* kTitle = "Quillmere";
    static constexpr const char* kDrawHeaderPicture = "标签-";
    static constexpr const char* kDrawHeaderText = "天天抽大奖";
    static constexpr const char* kTasksHeaderPicture = "最新红包标题";
    static constexpr const char* kTasksHeaderText = "最新红包任务";
    static constexpr const char* kTaskRowIdentifier = "cellStr";
    static constexpr double kCarouselSeconds = 2.0;

    // Geometry of the table (row heights and headers; the cards keep their own).
    struct Layout {
        static constexpr pf::CGFloat kCarouselRow = 140, kFeatureRow = 110, kDrawRow = 205, kTaskRow = 154;
        static constexpr pf::CGFloat kHeaderHeight = 30, kHeaderPictureInset = 5;
        static constexpr pf::CGFloat kDrawHeaderTextX = 30, kTasksHeaderTextX = 10;
    };

private:
    void setUpTable();
    void loadTaskTypes();
    void loadHomeData();
    void signIn();
    void showLaunchAD();
    void presentLaunchAD(const std::string& picture, const pf::Value& link);
    void homeDataArrived(const app::ApiReply& reply);
    void configureCarousel(MainTableViewCell1& cell);
    void configureTaskRow(pf::UITableViewCell& cell, std::size_t row);
    void openWebPage(const std::string& address);
    std::size_t taskCount() const;
    // The card records of the tasks (picture, type and reward only), in order.
    static pf::Array taskCards(const pf::Value& tasks);

    std::shared_ptr<PlayGate> m_gate;
    std::weak_ptr<LaunchADView> m_launchAD;
    std::vector<std::shared_ptr<pf::HttpTask>> m_loads;
    std::shared_ptr<pf::HttpTask> m_signIn;
    pf::Array m_cards;
    bool m_homeDataSettled = false;
};

}  // namespace home
