#pragma once
// Sign in with a mobile number and a password. The form's button enables once both texts are
// non-empty (nothing else is tested: the server judges). A successful reply stores the user
// record, today's free plays, the user name and the password's digest, and returns to the root
// of the stack the screen was pushed on. Links open the password reset and the registration.
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

namespace app {

class LoginVC : public pf::UIViewController {
    PF_OBJECT(LoginVC, pf::UIViewController)
public:
    // Outlets (the interface file "LoginVC").
    std::weak_ptr<pf::UITextField> phoneName;
    std::weak_ptr<pf::UITextField> passWd;
    std::weak_ptr<pf::UIButton> loginButton;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Actions.
    void requestLognt();
    void forgetEvent();     // the password reset ("RegisteredVC" with "1")
    void registerqqqqq();   // the registration ("RegisteredVC" with "0")

    static constexpr const char* kTitle = "用户登录";
    // Tags of the two links in the interface file.
    static constexpr pf::NSInteger kForgetLinkTag = 101;
    static constexpr pf::NSInteger kRegisterLinkTag = 102;

private:
    void updateLoginButton();
};

}  // namespace app
