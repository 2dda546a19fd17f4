#include "kit/core/VkRuntime.h"

namespace vk {

bool VkRuntime::swizzleInstanceMethodWithClass(pf::Class& cls, std::string_view originalSel,
                                               std::string_view replacementSel) {
    // The class record already implements the rule: add the target with the replacement's
    // implementation when it is only inherited, otherwise exchange the two entries.
    return cls.exchangeImplementations(originalSel, replacementSel);
}

}  // namespace vk
