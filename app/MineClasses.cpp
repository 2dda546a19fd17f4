/*
 * Registers the Mine tab's controllers, cells and record classes with the platform's class
 * registry in one pass over a fixed list.
 */
#include "app/MineClasses.h"

#include "app/AccountRecords.h"
#include "app/MessageTableViewCell.h"
#include "app/MessageViewController.h"
#include "app/MineTableViewCells.h"
#include "app/MineViewController.h"
#include "app/MoenyCell.h"
#include "app/MoenyListVC.h"
#include "app/PerfectInfo.h"
#include "app/PrizeCell.h"
#include "app/PrizeVC.h"
#include "app/WithdrawVC.h"

namespace app {

void registerMineClasses() {
    // The list holds seventeen classes, each passed to registerClass in the order written; a class
    // has to be added here to become findable by name through this call.
    for (const pf::Class* cls :
         {&MineViewController::staticClass(), &MineTableViewCell1::staticClass(), &MineTableViewCell2::staticClass(),
          &MineTableViewCell3::staticClass(), &MineTableViewCell4::staticClass(), &MineTableViewCell5::staticClass(),
          &MoneyListModel::staticClass(), &MyPassBookModel::staticClass(), &MessageModel::staticClass(), &PerfectInfo::staticClass(), &WithdrawVC::staticClass(),
          &MoenyListVC::staticClass(), &MoenyCell::staticClass(), &PrizeVC::staticClass(), &PrizeCell::staticClass(),
          &MessageViewController::staticClass(), &MessageTableViewCell::staticClass()})
        pf::Class::registerClass(*cls);
}

}  // namespace app
