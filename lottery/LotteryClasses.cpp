/*
 * Makes the lottery module's fifteen classes (records, cells and screens) known to the runtime's
 * class registry. It calls pf::Class::registerClass on each, one after another in list order.
 */
#include "lottery/LotteryClasses.h"

#include "lottery/EveryDayViewController.h"
#include "lottery/GuideViewController.h"
#include "lottery/LotteryCells.h"
#include "lottery/LotteryRecords.h"
#include "lottery/LotteryVC.h"
#include "lottery/NameOnlyScreens.h"
#include "lottery/WebNewVC.h"

namespace lottery {

void registerLotteryClasses() {
    // A new record, cell or screen is registered only once its staticClass is added to this list.
    for (const pf::Class* cls : {
             &EveryLotteryModel::staticClass(), &AwardModel::staticClass(), &GetguideListModel::staticClass(),
             &DetailGetguide::staticClass(), &LotteryTableViewCell1::staticClass(), &LotteryTableViewCell2::staticClass(),
             &LotteryTableViewCell3::staticClass(), &LotteryTableViewCell4::staticClass(), &lotteryCell::staticClass(),
             &EveryDayViewController::staticClass(), &LotteryVC::staticClass(), &GuideViewController::staticClass(),
             &WebNewVC::staticClass(), &PrizeBulletinViewController::staticClass(), &RankViewController::staticClass()})
        pf::Class::registerClass(*cls);
}

}  // namespace lottery
