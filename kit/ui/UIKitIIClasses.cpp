/*
 * Registers every kit class listed with the platform's class registry so each can be found by
 * name, then runs two start-up steps: installing the control event actions and hooking event
 * sending. Registration comes first, before either start-up step runs.
 */
#include "kit/ui/UIKitIIClasses.h"

#include "kit/ui/UIControl+Vk.h"
#include "kit/ui/UIKitSmallCategories.h"
#include "kit/ui/VkAnimateStep.h"
#include "kit/ui/VkDebug.h"
#include "kit/ui/VkKeyboardHelper.h"
#include "kit/ui/VkSegmentedNextPrevious.h"
#include "kit/ui/VkTabBarController.h"
#include "kit/ui/VkUISignal.h"
#include "kit/ui/VkViewControllerManager.h"

namespace vk {

void registerUIKitIIClasses() {
    for (const pf::Class* cls :
         {&VkUISignal::staticClass(), &VkBaseView::staticClass(), &VkTabBar::staticClass(),
          &VkTabBarController::staticClass(), &VkViewControllerManager::staticClass(),
          &VkKeyboardHelper::staticClass(), &VkSegmentedNextPrevious::staticClass(), &VkAnimateStep::staticClass(),
          &VkAnimateSerialStep::staticClass(), &VkAnimateParallelStep::staticClass(), &VkWatcher::staticClass(),
          &BorderView::staticClass(), &AutoSizeView::staticClass(), &ViewController::staticClass()})
        pf::Class::registerClass(*cls);
    installControlEventActions();
    hookSendEvent();
}

}  // namespace vk
