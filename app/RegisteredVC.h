#pragma once
// One screen, two modes chosen by `parameters`: registration of a new account ("0" or none)
// and reset of a forgotten password ("1"). Both ask the server for an SMS code first; the code
// button then counts down 60 seconds in its title. The code button enables for an 11-character
// number while no countdown runs; the submit button for 11 characters, two passwords of at
// least 6 characters and a code. Equality of the passwords is tested on the tap.
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

namespace app {

class RegisteredVC : public pf::UIViewController, public pf::UITextFieldDelegate {
    PF_OBJECT(RegisteredVC, pf::UIViewController)
public:
    ~RegisteredVC() override;

    // Outlets (the interface file "RegisteredVC").
    std::weak_ptr<pf::UITextField> phoneText;
    std::weak_ptr<pf::UITextField> pass1;
    std::weak_ptr<pf::UITextField> pass2;
    std::weak_ptr<pf::UITextField> codeNum;
    std::weak_ptr<pf::UIButton> getCode;
    std::weak_ptr<pf::UIButton> registerButton;
    std::weak_ptr<pf::UIScrollView> bgScroll;
    std::weak_ptr<pf::UIButton> loginbutton;

    // Seconds shown on the code button; 60 while idle.
    int countdown = 60;
    // True while a countdown runs.
    bool sendingCode = false;

    // True in the password-reset mode.
    bool isResetMode() const;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Actions.
    void getCodeEvent();
    void requesRegiter();
    // One tick of the countdown.
    void countdownEvent();

    // UITextFieldDelegate.
    bool textFieldShouldBeginEditing(pf::UITextField& field) override;
    bool textFieldShouldReturn(pf::UITextField& field) override;

    static constexpr const char* kResetTitle = "忘记密码";
    static constexpr const char* kRegisterTitle = "注册用户";
    static constexpr const char* kCountdownFormat = "没有收到验证码\n%d秒后重新获取";
    static constexpr const char* kAgainTitle = "重新获取";
    static constexpr const char* kMismatchText = "两次输入密码不一致！";
    static constexpr const char* kResetDoneText = "成功";

private:
    void updateCodeButton();
    void updateRegisterButton();
    void setCodeTitle(const std::string& title);
    void scheduleTick(double delay);
    void codeRequestFailed();
    void endEditingAll();
    bool isSmallScreen() const;
    std::shared_ptr<pf::Timer> m_tick;
};

}  // namespace app
