#pragma once
// Data sources: an object starts a load on the shared background queue and reports the result
// to its delegate on the main queue. A present result (any value, an empty array included)
// goes to "dataSource:didGetData:", an absent one to "dataSource:error:". With a filter word
// F the delegate gets "F_dataSource:didGetData:" / "F_dataSource:error:" instead, and only when
// it answers them. The delegate is held weakly.
#include <memory>
#include <string>

#include "kit/core/VkError.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/runtime/Object.h"

namespace vk {

class VkBaseDataSource : public pf::Object {
    PF_OBJECT(VkBaseDataSource, pf::Object)
public:
    // The shared queues ("com.Vk.dataSourceSerialBackQueue" carries every data source's reads).
    static pf::WorkQueue& serialBackQueue();
    static pf::WorkQueue& concurrentBackQueue();

    long long state() const { return 0; }
    std::weak_ptr<pf::Object> delegate;
    std::string filter;

    // Does nothing here; subclasses start their load.
    virtual void startGetData() {}
    // On the main queue: the data to `forwardDataSourceData`, or (no data) the error to
    // `forwardDataError`.
    void callbackInMainQueueWithdata(pf::Value data, std::shared_ptr<VkError> error);
    void forwardDataSourceData(const pf::Value& data);
    void forwardDataError(const std::shared_ptr<VkError>& error);

private:
    void forward(const char* selector, const pf::Value& payload);
};

}  // namespace vk
