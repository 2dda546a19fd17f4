#include "kit/core/CoreKit.h"

#include "kit/core/VkJSONParser.h"

namespace vk {

void registerCoreKitClasses() {
    pf::Class::registerClass(VkJSONParser::staticClass());
}

}  // namespace vk
