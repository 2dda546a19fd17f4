#pragma once
// Change of the signed-in user's password. The button enables when all three texts have at
// least 6 characters and the two new ones are equal; a guest is refused on the tap. Only the
// new password's digest and the session token are sent: the current password is not checked
// here, the server holds the account.
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

namespace app {

class ChangePassWordVC : public pf::UIViewController {
    PF_OBJECT(ChangePassWordVC, pf::UIViewController)
public:
    // Outlets (the interface file "ChangePassWordVC").
    std::weak_ptr<pf::UITextField> oldPass;
    std::weak_ptr<pf::UITextField> oKPass1;
    std::weak_ptr<pf::UITextField> oKPass2;
    std::weak_ptr<pf::UIButton> sendPassWD;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Action.
    void changePWRequest();

    static constexpr const char* kTitle = "修改密码";
    static constexpr const char* kGuestText = "游客身份，无需修改密码";
    static constexpr const char* kMismatchText = "两次输入的密码不一致";
    static constexpr const char* kDoneText = "修改成功";

private:
    void updateSendButton();
};

}  // namespace app
