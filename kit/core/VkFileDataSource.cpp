/*
 * Holds two background readers of file caches that deliver on the main queue. A data source reads
 * one key of a cache shared by all such sources, and a model reads the fixed key "1". Each
 * background step registers its disk write when queued and passes it when run.
 */
#include "kit/core/VkFileDataSource.h"

#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/RunLoop.h"

namespace vk {

void VkFileDataSource::declareClass(pf::ClassBuilder<VkFileDataSource>& c) {
    c.property("fileKey", "NSString", [](const VkFileDataSource& s) { return pf::Value(s.fileKey); },
               [](VkFileDataSource& s, const pf::Value& v) { s.fileKey = v.text(); });
}

std::shared_ptr<VkFileCache> VkFileDataSource::sharedFileCache() {
    // The cache is held through a pointer that is never deleted, so it lives until the process
    // ends.
    static auto* cache = new std::shared_ptr<VkFileCache>(VkFileCache::create("VkFileDataSource"));
    return *cache;
}

bool VkFileDataSource::isSafeFileKey(std::string_view key) {
    // Any "/" or ".." anywhere is refused, so "a..b" reads nothing, as do an empty key and one
    // holding a NUL byte.
    return !key.empty() && key.find('/') == std::string_view::npos && key.find("..") == std::string_view::npos &&
           key.find('\0') == std::string_view::npos;
}

VkFileDataSource::VkFileDataSource() : fileCache(sharedFileCache()) {}

std::shared_ptr<VkFileDataSource> VkFileDataSource::fileDataSourceWithDelegate(
    const std::shared_ptr<pf::Object>& delegate, std::string fileKey) {
    auto s = std::make_shared<VkFileDataSource>();
    s->delegate = delegate;
    s->fileKey = std::move(fileKey);
    return s;
}

void VkFileDataSource::startGetData() {
    // The captured pointer keeps the source alive until its callback has been handed the data.
    auto self = std::static_pointer_cast<VkFileDataSource>(shared_from_this());
    // Reading makes the cache's folder when it is missing: a write, counted from the ask.
    serialBackQueue().async([self, ticket = pf::DiskWrites::begin()] {
        pf::DiskWrites::pass();
        pf::Value data;
        // Without a cache, or with a refused key, nil data is delivered.
        if (self->fileCache && isSafeFileKey(self->fileKey))
            data = self->fileCache->objectForKey(pf::Value(self->fileKey), self->dataClass);
        self->callbackInMainQueueWithdata(std::move(data), nullptr);
    });
}

void VkBaseModel::declareClass(pf::ClassBuilder<VkBaseModel>&) {}

VkBaseModel::VkBaseModel() : fileCache(VkFileCache::sharedInstance()) {}

void VkBaseModel::loadDataWith(const pf::Value& dataSource) {
    // A value that is not a data source is dropped without any callback.
    auto source = dataSource.as<VkBaseDataSource>();
    if (!source) return;
    auto self = std::static_pointer_cast<VkBaseModel>(shared_from_this());
    // Reading makes the cache's folder when it is missing: a write, counted from the ask.
    auto work = [self, source, ticket = pf::DiskWrites::begin()] {
        pf::DiskWrites::pass();
        // No class is given, so the answer is the entry's raw bytes.
        pf::Value data = self->fileCache ? self->fileCache->objectForKey(pf::Value("1")) : pf::Value();
        pf::MainQueue::async([self, source, data] {
            // Nil data, whether from a refused key, a missing entry or no cache, goes to the error
            // callback with no error object.
            if (!data.isNil()) self->dateGetData(source, data);
            else self->dateGetGetError(source, nullptr);
        });
    };
    if (dataGetSerialQueue) dataGetSerialQueue->async(std::move(work));
    else VkBaseDataSource::serialBackQueue().async(std::move(work));
}

}  // namespace vk
