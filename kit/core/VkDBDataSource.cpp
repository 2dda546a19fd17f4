#include "kit/core/VkDBDataSource.h"

#include "platform/foundation/DiskWrites.h"

namespace vk {

void VkDBDataSource::declareClass(pf::ClassBuilder<VkDBDataSource>&) {}
void VkNetDataSource::declareClass(pf::ClassBuilder<VkNetDataSource>&) {}

std::shared_ptr<VkDBDataSource> VkDBDataSource::dbDataSourceWithDelegate(const std::shared_ptr<pf::Object>& delegate,
                                                                         const pf::Class* dataClass) {
    auto s = std::make_shared<VkDBDataSource>();
    s->delegate = delegate;
    s->dataClass = dataClass;
    return s;
}

void VkDBDataSource::startGetData() {
    if (!dao) dao = VkBaseDao::daoWithEntityClass(dataClass);
    auto self = std::static_pointer_cast<VkDBDataSource>(shared_from_this());
    // Reading opens the database when it is closed, which makes its file (and a table) when
    // missing: a write, counted from the ask.
    serialBackQueue().async([self, ticket = pf::DiskWrites::begin()] {
        pf::DiskWrites::pass();
        pf::Value rows;
        if (self->dao) rows = pf::Value(self->dao->loadEntityWithWhere(self->where, self->order, self->offset, self->count));
        self->callbackInMainQueueWithdata(std::move(rows), nullptr);
    });
}

}  // namespace vk
