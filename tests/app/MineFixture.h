#pragma once
// The fixture of the Mine tab and the account screens behind it: the launched application with
// a signed-in user, stand-ins for the screens other modules own (registered under their class
// names, keeping what they were handed), the picture-service double, and small helpers.
#include <string>

#include "app/AccountScreenSupport.h"
#include "app/MineClasses.h"
#include "app/MineViewController.h"
#include "platform/runtime/Record.h"
#include "platform/services/Services.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/UIAlertView.h"
#include "tests/app/LaunchedApp.h"

namespace apptest {

// The task centre, as far as the Mine tab knows it: a property it sets by name.
class TaskSuperVC : public pf::UIViewController {
    PF_OBJECT(TaskSuperVC, pf::UIViewController)
public:
    bool isFromMine = false;
};
inline void TaskSuperVC::declareClass(pf::ClassBuilder<TaskSuperVC>& c) {
    c.property(
        "isFromMine", "BOOL", [](const TaskSuperVC& vc) { return pf::Value(vc.isFromMine); },
        [](TaskSuperVC& vc, const pf::Value& v) { vc.isFromMine = v.boolValue(); });
}

class GuideViewController : public pf::UIViewController {
    PF_OBJECT(GuideViewController, pf::UIViewController)
};
inline void GuideViewController::declareClass(pf::ClassBuilder<GuideViewController>&) {}

class ShoppingDetailVC : public pf::UIViewController {
    PF_OBJECT(ShoppingDetailVC, pf::UIViewController)
};
inline void ShoppingDetailVC::declareClass(pf::ClassBuilder<ShoppingDetailVC>&) {}

// The mall's goods record, with the properties the prize list sets by name.
class GoodModel : public pf::Record {
    PF_OBJECT(GoodModel, pf::Record)
};
inline void GoodModel::declareClass(pf::ClassBuilder<GoodModel>& c) {
    c.field("content", "NSString")
        .field("createtime", "NSString")
        .field("descriptionIphone", "NSString")
        .field("id", "NSNumber")
        .field("name", "NSString")
        .field("point", "NSString")
        .field("thumbnail", "NSString")
        .field("title", "NSString")
        .field("isfromPrize", "BOOL");
}

class MineAppTest : public LaunchedAppTest {
protected:
    void SetUp() override {
        app::registerMineClasses();
        for (const pf::Class* cls : {&TaskSuperVC::staticClass(), &GuideViewController::staticClass(),
                                     &ShoppingDetailVC::staticClass(), &GoodModel::staticClass()})
            pf::Class::registerClass(*cls);
        picker = std::make_shared<pf::FakeImagePicker>();
        pf::Services::setImagePicker(picker);
        pf::RadioButton::resetGroups();
        LaunchedAppTest::SetUp();
    }

    // A signed-in user with a token, and the record the session holds.
    std::shared_ptr<app::CreateguestMolde> signIn(const char* token = "user-token") {
        app::Utility::saveUsername(pf::Value("13800138000"));
        auto record = pf::make<app::CreateguestMolde>();
        record->setToken(pf::Value(token));
        app::Utility::setSaveUserInfo(record);
        return record;
    }
    // Opens a screen by class name on the current tab, as the screens open one another.
    std::shared_ptr<pf::UIViewController> open(const char* name, const pf::Value& parameter = pf::Value()) {
        auto screen = vk::pushVC(*currentNav().topViewController(), name, parameter);
        advance(0.6);
        return screen;
    }
    void settle() {
        EXPECT_TRUE(waitForRequests());
        advance(0.6);
    }
    pf::UIViewController* top() { return currentNav().topViewController(); }
    void back() {
        currentNav().popViewControllerAnimated(false);
        advance(0.6);
    }
    bool tapAlertButton(const char* title) {
        if (pf::UIAlertView::visibleAlerts().empty()) return false;
        const bool ok = driver().tapText(title);
        advance(0.5);
        return ok;
    }
    std::string toast() { return app::ToastView::visibleText(); }
    // Lets a toast fade out so the next one (even with the same text) shows.
    void clearToast() {
        advance(2.0);
        app::ToastView::reset();
    }
    void type(const char* id, std::string_view text) {
        auto* field = dynamic_cast<pf::UITextField*>(driver().findById(id));
        ASSERT_TRUE(field) << id;
        driver().tapView(field);
        while (!field->text().empty()) field->deleteBackward();
        if (!text.empty()) {
            ASSERT_TRUE(driver().typeText(text));
        }
    }

    std::shared_ptr<pf::FakeImagePicker> picker;
};

}  // namespace apptest
