#pragma once
// The complete-your-profile form ("完善资料"): full name, gender, age, city, address,
// profession and the payment account cash is paid to, sent in one request. The form is built
// once, when the screen loads, from the user record held then; the values are checked in a
// fixed order before anything is sent, and every value travels as typed (each one
// percent-encoded once, so an "&" in an address cannot add a query key).
#include <map>
#include <memory>

#include "app/AccountRecords.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

namespace app {

class PerfectInfo : public pf::UIViewController, public pf::UITextFieldDelegate {
    PF_OBJECT(PerfectInfo, pf::UIViewController)
public:
    std::weak_ptr<pf::UIScrollView> bgSrollView;  // outlet

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Builds the form inside the scroll view.
    void genderRootView();
    // Checks the values and sends them.
    void requestSumbit();
    bool textFieldShouldBeginEditing(pf::UITextField& field) override;

    // The values being edited.
    const ProfileForm& form() const { return m_form; }
    pf::UITextField* fieldWithTag(pf::NSInteger tag) const;
    pf::RadioButton* genderButton(long index) const;

    static constexpr const char* kTitle = "完善资料";
    static constexpr const char* kGenderGroup = "first group";

private:
    std::shared_ptr<pf::UITextField> genderText(const char* placeholder, pf::NSInteger tag);
    // The gender row at `top`; answers its bottom edge.
    pf::CGFloat genderRadio(pf::CGFloat top);
    void changeText(pf::UITextField& field);

    ProfileForm m_form;
    std::map<pf::NSInteger, std::shared_ptr<pf::UITextField>> m_fields;
    std::shared_ptr<pf::RadioButton> m_male, m_female;
};

}  // namespace app
