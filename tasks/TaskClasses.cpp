/*
 * Registers the web view class and then the task centre's records, cells and screens with the
 * platform's class registry. After that they can be created by name, as the pushes and interface
 * files that name them require.
 */
#include "tasks/TaskClasses.h"

#include "platform/services/UIWebView.h"
#include "tasks/DetailPage.h"
#include "tasks/EarnCOINSVC.h"
#include "tasks/TaskCollectionViewCell.h"
#include "tasks/MessageCell.h"
#include "tasks/SendMessageVC.h"
#include "tasks/SubTaskRecords.h"
#include "tasks/SumbitTaskVC.h"
#include "tasks/TaskCell1.h"
#include "tasks/TaskSonCell.h"
#include "tasks/TaskSonListVC.h"
#include "tasks/TaskDetailVC.h"
#include "tasks/TaskRecords.h"
#include "tasks/TaskSuperVC.h"
#include "tasks/TaskViewController.h"

namespace tasks {

void registerTaskClasses() {
    pf::registerWebViewClass();
    // Each entry is the class's own staticClass description, from records such as TaskDetailModel
    // to screens such as EarnCOINSVC. Each one is passed to registerClass in the order listed.
    for (const pf::Class* cls : {&TaskTypeModel::staticClass(), &TaskDetailModel::staticClass(),
                                 &DetailPage::staticClass(), &TaskCollectionViewCell::staticClass(),
                                 &TaskSuperVC::staticClass(), &TaskViewController::staticClass(),
                                 &TaskDetailVC::staticClass(), &TaskCell1::staticClass(), &TaskView::staticClass(),
                                 &SonModel::staticClass(), &TaskSonModel::staticClass(), &Message::staticClass(),
                                 &MessageFrame::staticClass(), &SumbitTaskVC::staticClass(), &TaskSonListVC::staticClass(),
                                 &TaskSonCell::staticClass(), &SendMessageVC::staticClass(), &MessageCell::staticClass(),
                                 &activityModel::staticClass(), &EarnCell::staticClass(),
                                 &EarnCOINSVC::staticClass()})
        pf::Class::registerClass(*cls);
}

}  // namespace tasks
