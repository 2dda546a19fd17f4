#include "app/AppClasses.h"

#include <mutex>

#include "app/UserRecords.h"
#include "app/Utility.h"
#include "kit/core/CoreKit.h"
#include "kit/core/CoreKitIIClasses.h"
#include "platform/ui/InterfaceFile.h"

namespace app {

void registerAppClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        pf::registerUIClasses();
        vk::registerCoreKitClasses();
        vk::registerCoreKitIIClasses();
        for (const pf::Class* cls : {&Utility::staticClass(), &CreateguestMolde::staticClass(),
                                     &PassbookModel::staticClass(), &ErrObject::staticClass(),
                                     &GameADModel::staticClass()})
            pf::Class::registerClass(*cls);
    });
}

}  // namespace app
