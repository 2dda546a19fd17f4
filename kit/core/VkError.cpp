/*
 * Builds error objects from a domain, a code and user info, and exposes the three as dynamic
 * properties with no setters.
 */
#include "kit/core/VkError.h"

namespace vk {

void VkError::declareClass(pf::ClassBuilder<VkError>& c) {
    c.property("domain", "NSString", [](const VkError& e) { return pf::Value(e.m_domain); }, nullptr)
        .property("code", "NSInteger", [](const VkError& e) { return pf::Value(e.m_code); }, nullptr)
        .property("userInfo", "NSDictionary", [](const VkError& e) { return pf::Value(e.m_userInfo); }, nullptr);
}

std::shared_ptr<VkError> VkError::errorWithDomain(std::string domain, long long code, pf::Dict userInfo) {
    auto e = std::make_shared<VkError>();
    e->m_domain = std::move(domain);
    e->m_code = code;
    e->m_userInfo = std::move(userInfo);
    return e;
}

// User info is left out, so domain "net" with code -1 gives "Error Domain=net Code=-1".
std::string VkError::description() const {
    return "Error Domain=" + m_domain + " Code=" + std::to_string(m_code);
}

}  // namespace vk
