/*
 * Base for data sources. Results arrive through callbackInMainQueueWithdata, which moves to the
 * main queue and forwards either data or an error to the weak delegate. The delegate gets a
 * two-argument message whose first argument is the source itself. A non-empty filter prefixes the
 * selector, and the message is dropped when the delegate lacks that prefixed selector. Two
 * process-wide work queues serve background work.
 */
#include "kit/core/VkBaseDataSource.h"

#include "platform/foundation/RunLoop.h"

namespace vk {

void VkBaseDataSource::declareClass(pf::ClassBuilder<VkBaseDataSource>& c) {
    c.method("startGetData", [](VkBaseDataSource& s) { s.startGetData(); })
        .property("filter", "NSString", [](const VkBaseDataSource& s) { return pf::Value(s.filter); },
                  [](VkBaseDataSource& s, const pf::Value& v) { s.filter = v.text(); })
        .property("state", "NSInteger", [](const VkBaseDataSource& s) { return pf::Value(s.state()); }, nullptr);
}

pf::WorkQueue& VkBaseDataSource::serialBackQueue() {
    // Lives for the process, like the queues it stands for.
    static auto* q = new pf::WorkQueue("com.Vk.dataSourceSerialBackQueue");
    return *q;
}

pf::WorkQueue& VkBaseDataSource::concurrentBackQueue() {
    static auto* q = new pf::WorkQueue("com.Vk.dataGeConcurrenttBackQueue");
    return *q;
}

void VkBaseDataSource::callbackInMainQueueWithdata(pf::Value data, std::shared_ptr<VkError> error) {
    // The strong self captured below keeps the source alive until the main-queue block runs.
    auto self = std::static_pointer_cast<VkBaseDataSource>(shared_from_this());
    pf::MainQueue::async([self, data = std::move(data), error = std::move(error)] {
        // Non-nil data wins; otherwise the error is forwarded, even when it is null.
        if (!data.isNil()) self->forwardDataSourceData(data);
        else self->forwardDataError(error);
    });
}

void VkBaseDataSource::forward(const char* selector, const pf::Value& payload) {
    auto target = delegate.lock();
    if (!target) return;
    std::string name = selector;
    // With filter "list" the delegate gets "list_dataSource:didGetData:"; an unfiltered name is
    // sent with no respondsToSelector check.
    if (!filter.empty()) {
        name = filter + "_" + name;
        if (!target->respondsToSelector(name)) return;
    }
    const pf::Value args[] = {pf::Value(shared_from_this()), payload};
    target->send(name, args);
}

void VkBaseDataSource::forwardDataSourceData(const pf::Value& data) { forward("dataSource:didGetData:", data); }

void VkBaseDataSource::forwardDataError(const std::shared_ptr<VkError>& error) {
    forward("dataSource:error:", error ? pf::Value(error) : pf::Value());
}

}  // namespace vk
