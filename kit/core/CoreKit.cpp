/*
 * Registers six core kit classes with the object runtime through their static class objects, so
 * each becomes findable by name.
 */
#include "kit/core/CoreKit.h"

#include "kit/core/VkFileCache.h"
#include "kit/core/VkGCD.h"
#include "kit/core/VkJSONParser.h"
#include "kit/core/VkMemoryCache.h"
#include "kit/core/VkObjectCache.h"
#include "kit/core/VkUserDefaults.h"

namespace vk {

void registerCoreKitClasses() {
    pf::Class::registerClass(VkJSONParser::staticClass());
    pf::Class::registerClass(VkUserDefaults::staticClass());
    pf::Class::registerClass(VkMemoryCache::staticClass());
    pf::Class::registerClass(VkFileCache::staticClass());
    pf::Class::registerClass(VkObjectCache::staticClass());
    pf::Class::registerClass(VkGCD::staticClass());
}

}  // namespace vk
