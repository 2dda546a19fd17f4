#pragma once
// The goods detail, where coins are exchanged for goods. Opened by class name with a GoodModel
// as its parameter object: from the mall list and the older home screen with a goods record,
// from the prize list with a record built from a won prize (`isfromPrize`), which puts the
// screen in prize mode: its button then leads to the web page on which the prize is claimed,
// or stays disabled (ExchangeRules). The screen shows the received record at once and always
// fetches the full record. It runs full screen: the status bar and the navigation bar are
// hidden while it is on screen and come back when it goes; its own back control pops it.
//
// Exchange: a guest is asked to sign in ("登录" opens the login screen on the same stack);
// anyone else confirms, and a reply that carries a user record is stored (the previous token
// carried over when the new record has none) with "兑换成功". The quantities are not fetched
// again afterwards.
#include <memory>
#include <string>

#include "mall/GoodsRecords.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"

namespace mall {

class ShoppingDetailVC : public pf::UIViewController {
    PF_OBJECT(ShoppingDetailVC, pf::UIViewController)
public:
    ~ShoppingDetailVC() override;

    // The record shown: first the one received, then the one fetched.
    std::shared_ptr<GoodModel> model;
    // Prize mode, taken once from the received record.
    bool isfromPrizeOK = false;

    // Outlets (the interface file "ShoppingDetailVC").
    std::weak_ptr<pf::UIImageView> iconImage;
    std::weak_ptr<pf::UILabel> name;            // title line
    std::weak_ptr<pf::UILabel> typeLabel;       // goods name
    std::weak_ptr<pf::UILabel> money;
    std::weak_ptr<pf::UILabel> tuihuanStautue;  // quantities
    std::weak_ptr<pf::UILabel> jianjie;         // description
    std::weak_ptr<pf::UIButton> goPay;
    std::weak_ptr<pf::UIScrollView> bgSrollview;
    // Heights of the description and of the content below it (the layout's two constants).
    double jianjieHeght = 0;
    double allConHegtht = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void dealloc() override;

    void requestDetail();
    void showDetailViewDe();
    void goPayItem();
    void goBack();

    // Whether this screen has the status bar hidden now.
    bool hidesStatusBar() const { return m_hidStatusBar; }

    static constexpr const char* kAlertTitle = "温馨提示";
    static constexpr const char* kGuestMessage = "游客不能兑换次商品，快去登录吧";
    static constexpr const char* kConfirmMessage = "确定要兑换吗？";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kLoginTitle = "登录";
    static constexpr const char* kExchangeTitle = "兑换";
    static constexpr const char* kExchangedText = "兑换成功";
    static constexpr double kContentExtra = 30;  // below the description

private:
    void wireControls();
    void askGuestToLogin();
    void confirmExchange();
    void requestExchange();
    void showStatusBar();

    std::string m_shownPicture;
    bool m_hidStatusBar = false;
    std::shared_ptr<pf::HttpTask> m_detailTask;
    std::shared_ptr<pf::HttpTask> m_exchangeTask;
};

}  // namespace mall
