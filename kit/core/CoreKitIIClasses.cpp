#include "kit/core/CoreKitIIClasses.h"

#include "kit/core/VkAOP.h"

namespace vk {

void registerCoreKitIIClasses() {
    pf::Class::registerClass(VkAOP::staticClass());
}

}  // namespace vk
