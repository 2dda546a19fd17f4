#pragma once
// The in-app web page, opened by name with an address text ("活动详情") or with a dictionary
// whose "isGotoUrl" holds the address ("领取奖品"). Only http and https addresses load. A
// "刷新" button reloads the page; the back button only pops.
//
// The view comes from the interface file "WebVC" with the outlet `webview`, a web view that
// scales pages to fit.
#include <memory>
#include <string>

#include "platform/services/UIWebView.h"
#include "platform/ui/UIViewController.h"

namespace app {

class WebVC : public pf::UIViewController {
    PF_OBJECT(WebVC, pf::UIViewController)
public:
    void viewDidLoad() override;

    std::weak_ptr<pf::UIWebView> webview;  // outlet
    // The address handed to the web view ("" when nothing was loaded) and how many times it
    // was asked to load it (the first load and each reload).
    const std::string& loadedAddress() const { return m_loadedAddress; }
    int loadCount() const { return m_loadCount; }

    // Whether the text is an http or https address (nothing else is loaded).
    static bool isLoadableAddress(const std::string& address);
    void reload();

    static constexpr const char* kAddressTitle = "活动详情";
    static constexpr const char* kPrizeTitle = "领取奖品";

private:
    void load(const std::string& address);
    std::string m_loadedAddress;
    int m_loadCount = 0;
};

// An empty screen; reachable only by name.
class EarnDetailVC : public pf::UIViewController {
    PF_OBJECT(EarnDetailVC, pf::UIViewController)
};

}  // namespace app
