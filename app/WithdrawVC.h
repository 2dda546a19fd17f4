#pragma once
// The one-field screen in its two modes, chosen once when it loads by its parameter: "MinVC"
// makes it the nickname editor (opened from the Mine tab's header), anything else the cash
// withdrawal (opened from the balance log). A successful request shows its message and goes
// back; the reply is handled even when the screen went meanwhile (then nothing goes back).
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

namespace app {

class WithdrawVC : public pf::UIViewController {
    PF_OBJECT(WithdrawVC, pf::UIViewController)
public:
    std::weak_ptr<pf::UITextField> moenyText;  // outlet
    std::weak_ptr<pf::UIButton> subButton;     // outlet, action sumbAction:

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void sumbAction();
    void changeNickName();
    void requestATM();
    bool isNicknameMode() const { return m_nicknameMode; }

    static constexpr const char* kNicknameParameter = "MinVC";
    static constexpr const char* kNicknameTitle = "修改昵称";
    static constexpr const char* kWithdrawTitle = "提现";
    static constexpr const char* kEmptyNickname = "昵称不能为空";
    static constexpr const char* kNicknameChanged = "修改成功";
    static constexpr const char* kAmountTooSmall = "体现金额不能小于10元";
    static constexpr const char* kNotAnAmount = "请输入正确的金额";
    static constexpr const char* kWithdrawSent = "申请提现成功，工作人员会在10个工作日转账到您的支付宝账号 ";

private:
    bool m_nicknameMode = false;
};

}  // namespace app
