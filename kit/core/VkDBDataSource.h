#pragma once
// A data source that loads records of one class from the database: `count` records from
// `offset`, under the condition `where` in the order `order` (SQL texts of the program).
#include <memory>
#include <string>

#include "kit/core/VkBaseDao.h"
#include "kit/core/VkBaseDataSource.h"

namespace vk {

class VkDBDataSource : public VkBaseDataSource {
    PF_OBJECT(VkDBDataSource, VkBaseDataSource)
public:
    static std::shared_ptr<VkDBDataSource> dbDataSourceWithDelegate(const std::shared_ptr<pf::Object>& delegate,
                                                                    const pf::Class* dataClass);

    const pf::Class* dataClass = nullptr;
    std::string where;
    std::string order;
    long long offset = 0;
    long long count = 20;
    std::shared_ptr<VkBaseDao> dao;

    void startGetData() override;
};

// Describes a network load; it loads nothing itself.
class VkNetDataSource : public VkBaseDataSource {
    PF_OBJECT(VkNetDataSource, VkBaseDataSource)
public:
    std::string path;
    std::string host;
    std::string httpMethod;
    pf::Dict params;
    bool usedCache = false;
};

}  // namespace vk
