/*
 * Registers 25 kit classes with the object runtime so each becomes findable by name; a class left
 * out of this list stays unfindable by name. The list includes base classes next to their
 * subclasses, such as `VkHttpOperation` and `Downloader`.
 */
#include "kit/core/CoreKitIIClasses.h"

#include "kit/core/DownloadHelper.h"
#include "kit/core/EntityBaseModel.h"
#include "kit/core/NSObject+VkNotification.h"
#include "kit/core/NSObject+VkObserver.h"
#include "kit/core/NSObject+VkTimer.h"
#include "kit/core/RequestHelper.h"
#include "kit/core/VkAOP.h"
#include "kit/core/VkBaseDao.h"
#include "kit/core/VkDBDataSource.h"
#include "kit/core/VkFileDataSource.h"
#include "kit/core/VkKeychain.h"
#include "kit/core/VkPerformance.h"
#include "kit/core/VkSandbox.h"
#include "kit/core/VkTicker.h"

namespace vk {

void registerCoreKitIIClasses() {
    // Each entry is an address, so the loop registers the runtime's own static class objects
    // rather than the copies that an initializer list of `pf::Class` values would hold.
    for (const pf::Class* cls : {
             &VkAOP::staticClass(),
             &VkObserver::staticClass(),
             &VkNotification::staticClass(),
             &VkTimer::staticClass(),
             &VkTimerContainer::staticClass(),
             &VkTicker::staticClass(),
             &VkError::staticClass(),
             &VkDBHelper::staticClass(),
             &VkBaseDao::staticClass(),
             &VkBaseDataSource::staticClass(),
             &VkDBDataSource::staticClass(),
             &VkNetDataSource::staticClass(),
             &VkFileDataSource::staticClass(),
             &VkBaseModel::staticClass(),
             &VkBaseBuilder::staticClass(),
             &VkBaseService::staticClass(),
             &EntityBaseModel::staticClass(),
             &VkSandbox::staticClass(),
             &VkKeychain::staticClass(),
             &VkHttpEngine::staticClass(),
             &VkHttpOperation::staticClass(),
             &RequestHelper::staticClass(),
             &DownloadHelper::staticClass(),
             &Downloader::staticClass(),
             &VkPerformance::staticClass(),
         })
        pf::Class::registerClass(*cls);
}

}  // namespace vk
