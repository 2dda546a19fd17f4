#pragma once
// The personal-information screen: avatar, nickname (edited in place, sent on Return), coins,
// lucky stars, the voucher total, and login or logout in the bar. No screen opens it; it is
// reachable by class name. Its picture scaling is shared by the avatar and screenshot uploads.
#include <memory>

#include "app/UserRecords.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

namespace app {

class PersonVC : public pf::UIViewController, public pf::UITextFieldDelegate {
    PF_OBJECT(PersonVC, pf::UIViewController)
public:
    // imageWithImageSimple:scaledToSize: — only the width counts: the picture is redrawn at
    // that width, its height scaled to keep the aspect ratio, at scale 1. Null for no picture
    // or a picture without width.
    static pf::UIImagePtr imageWithImageSimple(const pf::UIImagePtr& image, pf::CGSize size);

    std::shared_ptr<CreateguestMolde> userInfo;  // the record shown
    // Outlets.
    std::weak_ptr<pf::UIButton> headIconImage;
    std::weak_ptr<pf::UILabel> userName;
    std::weak_ptr<pf::UILabel> socerLabel;
    std::weak_ptr<pf::UILabel> starLabel;
    std::weak_ptr<pf::UILabel> jianpin;
    std::weak_ptr<pf::UIButton> jumpRegistere;
    std::weak_ptr<pf::UITextField> nameText;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void showPersonView();
    void showMydataView();
    // The bar button: login for a guest, the logout confirmation otherwise.
    void loingOr();
    // Return in the nickname field: the nickname is sent.
    void TextOver();
    bool textFieldShouldReturn(pf::UITextField& field) override;
    void changePassWD();
    void prizeAction();
    // Calls the service number of the settings (APP_SERVICE_PHONE) where something can place a
    // call; otherwise nothing happens.
    void TelPhone();

    static constexpr const char* kTitle = "我的";
    static constexpr const char* kServicePhoneVariable = "APP_SERVICE_PHONE";

private:
    void showUploaded(const pf::Bytes& reply);
    std::shared_ptr<pf::UIButton> m_barButton;
};

}  // namespace app
