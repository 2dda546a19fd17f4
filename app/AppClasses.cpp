/*
 * Registers the classes of the platform, both halves of the core kit, the UI kit and the widgets,
 * then app's own models, delegate, tab-bar parts and screens by name, then the account and "mine"
 * classes, and installs the screen conventions last.
 */
#include "app/AppClasses.h"

#include "app/AccountForms.h"
#include "app/AppDelegate.h"
#include "app/MineClasses.h"
#include "app/MoxTabBarController.h"
#include "app/PersonVC.h"
#include "app/ScreenConventions.h"
#include "app/UserRecords.h"
#include "app/Utility.h"
#include "app/WebVC.h"
#include "kit/core/CoreKit.h"
#include "kit/core/CoreKitIIClasses.h"
#include "kit/ui/UIKitIIClasses.h"
#include "platform/services/UIWebView.h"
#include "platform/ui/InterfaceFile.h"
#include "widgets/Widgets.h"
#include "widgets/WidgetsIIClasses.h"

namespace app {

void registerAppClasses() {
    pf::registerUIClasses();
    pf::registerWebViewClass();  // interface files hold web views ("WebVC")
    vk::registerCoreKitClasses();
    vk::registerCoreKitIIClasses();
    vk::registerUIKitIIClasses();
    vk::registerWidgetClasses();
    vk::registerWidgetsIIClasses();
    // Each class goes in by the name it declares, so screens and the entry can later find it by
    // that text.
    for (const pf::Class* cls :
         {&Utility::staticClass(), &CreateguestMolde::staticClass(), &PassbookModel::staticClass(),
          &ErrObject::staticClass(), &GameADModel::staticClass(), &AppDelegate::staticClass(),
          &MoxTabBarController::staticClass(), &MoxTabBar::staticClass(), &MoxTabBarItem::staticClass(),
          &WebVC::staticClass(), &EarnDetailVC::staticClass(), &PersonVC::staticClass()})
        pf::Class::registerClass(*cls);
    registerAccountScreens();
    registerMineClasses();
    installScreenConventions();
}

}  // namespace app
