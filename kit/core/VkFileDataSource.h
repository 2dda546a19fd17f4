#pragma once
// A data source that reads one entry of the data sources' file cache, decoded as `dataClass`.
// A key that could leave the cache folder ("/" or "..") reads nothing.
#include <memory>
#include <string>

#include "kit/core/VkBaseDataSource.h"
#include "kit/core/VkFileCache.h"

namespace vk {

class VkFileDataSource : public VkBaseDataSource {
    PF_OBJECT(VkFileDataSource, VkBaseDataSource)
public:
    static std::shared_ptr<VkFileDataSource> fileDataSourceWithDelegate(const std::shared_ptr<pf::Object>& delegate,
                                                                        std::string fileKey);
    // The class-wide cache, folder "VkFileDataSource".
    static std::shared_ptr<VkFileCache> sharedFileCache();
    static bool isSafeFileKey(std::string_view key);

    VkFileDataSource();

    std::string fileKey;
    const pf::Class* dataClass = nullptr;
    std::shared_ptr<VkFileCache> fileCache;

    void startGetData() override;
};

// A model that loads the entry "1" of its file cache in the background and hands it to
// `dateGetData` (or, when there is none, `dateGetGetError`) on the main queue.
class VkBaseModel : public pf::Object {
    PF_OBJECT(VkBaseModel, pf::Object)
public:
    VkBaseModel();

    // Null: the data sources' shared serial queue.
    std::shared_ptr<pf::WorkQueue> dataGetSerialQueue;
    std::shared_ptr<pf::WorkQueue> dataGetConcurrentQueue;
    std::shared_ptr<VkFileCache> fileCache;

    // Does nothing unless given a data source.
    void loadDataWith(const pf::Value& dataSource);
    virtual void dateGetData(const std::shared_ptr<VkBaseDataSource>&, const pf::Value&) {}
    virtual void dateGetGetError(const std::shared_ptr<VkBaseDataSource>&, const std::shared_ptr<VkError>&) {}
};

}  // namespace vk
