#pragma once
// An error object that travels as a dynamic value (to delegates, through blocks): a domain
// text, a numeric code and optional user info.
#include <memory>
#include <string>

#include "platform/runtime/Object.h"

namespace vk {

class VkError : public pf::Object {
    PF_OBJECT(VkError, pf::Object)
public:
    static std::shared_ptr<VkError> errorWithDomain(std::string domain, long long code, pf::Dict userInfo = pf::Dict());

    const std::string& domain() const { return m_domain; }
    long long code() const { return m_code; }
    const pf::Dict& userInfo() const { return m_userInfo; }
    std::string description() const override;

private:
    std::string m_domain;
    long long m_code = 0;
    pf::Dict m_userInfo;
};

}  // namespace vk
