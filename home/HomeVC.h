#pragma once
// The older home screen, reachable by class name only ("HomeVC"). A header with the user's
// avatar, nickname, coins, lucky stars, free rounds, a message badge and a play button; under it
// a bar of four menu buttons that uncovers a list area of four pages: the savings pot (coins,
// stars, voucher counts, redeem a code typed or scanned, earn coins, the prize centre), the game
// and share rankings, the how-to-play page and the goods list of the mall. A floating button in
// the application window closes the list area again.
//
// Like the home tab it signs in again (or as a guest) on every appearance, and it starts the
// game through the same play gate. It is the one screen that fetches the game advertisement the
// game's result panel shows.
#include <memory>
#include <vector>

#include "app/UserRecords.h"
#include "home/OlderHomeRecords.h"
#include "mall/ShoppingList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/services/UIWebView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "widgets/RFSegmentView.h"

namespace app {
struct ApiReply;
}

namespace home {

class PlayGate;

class HomeVC : public pf::UIViewController,
               public pf::UITableViewDataSource,
               public pf::UITableViewDelegate,
               public pf::UIWebViewDelegate {
    PF_OBJECT(HomeVC, pf::UIViewController)
public:
    // Outlets of the interface file.
    std::weak_ptr<pf::UIImageView> IconImage, tipLable;
    std::weak_ptr<pf::UILabel> username, score, star, playNum, lineLabel;
    std::weak_ptr<pf::UIView> bgView, bgListView;
    // The menu bar's vertical position: 25 while the list area is closed, -62 while it is open.
    double bgViewConstY = kClosedY;

    std::shared_ptr<pf::UILabel> tipStr;
    std::shared_ptr<pf::UIButton> envelopeButton;
    std::shared_ptr<pf::UIScrollView> bgScrollView;
    std::shared_ptr<pf::UIView> saveView, rankingView, shoppingView;
    std::shared_ptr<pf::UIWebView> playGZView;
    std::shared_ptr<vk::RFSegmentView> segmentButton;
    std::shared_ptr<pf::UITableView> ranktable;
    std::shared_ptr<mall::ShoppingList> shopping;  // the goods page: filter bar and goods table
    std::vector<std::shared_ptr<DayModel>> userRankingArray, shareRankingArray;
    std::shared_ptr<app::CreateguestMolde> guestModel;
    int segmentType = 0;
    bool isMyGoOut = false;
    std::weak_ptr<pf::UIButton> nowSelectButton;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void dealloc() override;

    void playGame(bool fromControl);
    void message();
    void menuTapped(std::size_t index);
    void closeListArea();

    void requestMessageList();
    void requestGetGame();
    void requestRanking();
    void requestShareRanking();
    void requestDuihuan(const std::string& code);
    void createMenuItem();
    void createEnvelope();
    void CreateSrcollviewItem();
    void createSaveView();
    void createRankingView();
    void playWebView();
    void loadingShopping();
    void segmentViewSelectIndex(pf::NSInteger index);
    // Savings-pot commands.
    void scanCode();
    void typeCode();

    SaveMoney* pot() const;
    const std::shared_ptr<PlayGate>& gate() const { return m_gate; }
    std::vector<std::shared_ptr<pf::UIButton>> menuButtons() const;

    // Tables
    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override { return kRankRowHeight; }
    void didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    void webViewDidFinishLoad(pf::UIWebView& web) override;

    static constexpr double kClosedY = 25, kOpenY = -62;
    static constexpr pf::CGFloat kRankRowHeight = 80;
    static constexpr const char* kTitle = "Quillmere";
    static constexpr const char* kRedeemedText = "兑换成功";
    static constexpr const char* kCodePlaceholder = "输入兑换码";
    static constexpr std::size_t kCodeMaxLength = 50;
    static constexpr const char* kPageScript = "window.onload = function(){document.body.style.backgroundColor = '#000000';}";

private:
    void signIn();
    void takeUserRecord(const std::shared_ptr<app::CreateguestMolde>& record);
    void showHeader();
    void showBadge();
    void rankingArrived(RankingKind kind, const app::ApiReply& reply);
    void makeMenuButtons();
    void placeMenuBar();
    void later(double delay, void (HomeVC::*fn)());
    void track(std::shared_ptr<pf::HttpTask> task);

    std::shared_ptr<PlayGate> m_gate;
    std::shared_ptr<pf::RefreshHeader> m_rankHeader;
    std::shared_ptr<pf::UIAlertView> m_codeEntry;
    std::vector<std::shared_ptr<pf::Timer>> m_timers;
    std::vector<std::shared_ptr<pf::HttpTask>> m_tasks;
    double m_menuBarBaseY = 0;
};

}  // namespace home
