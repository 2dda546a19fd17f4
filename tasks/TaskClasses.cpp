#include "tasks/TaskClasses.h"

#include <mutex>

#include "platform/services/UIWebView.h"
#include "tasks/DetailPage.h"
#include "tasks/EarnCOINSVC.h"
#include "tasks/TaskCollectionViewCell.h"
#include "tasks/TaskRecords.h"

namespace tasks {

void registerTaskClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        pf::registerWebViewClass();
        for (const pf::Class* cls : {&TaskTypeModel::staticClass(), &TaskDetailModel::staticClass(),
                                     &DetailPage::staticClass(), &TaskCollectionViewCell::staticClass(),
                                     &activityModel::staticClass(), &EarnCell::staticClass(),
                                     &EarnCOINSVC::staticClass()})
            pf::Class::registerClass(*cls);
    });
}

}  // namespace tasks
