#include "kit/core/CoreKit.h"

#include "kit/core/VkJSONParser.h"
#include "kit/core/VkUserDefaults.h"

namespace vk {

void registerCoreKitClasses() {
    pf::Class::registerClass(VkJSONParser::staticClass());
    pf::Class::registerClass(VkUserDefaults::staticClass());
}

}  // namespace vk
