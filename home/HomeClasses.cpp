/*
 * Makes the home folder's classes known to the runtime by handing each class's static descriptor
 * to registerClass. The home set calls the game set first, then adds the home tab's screen, cells
 * and records.
 */
#include "home/HomeClasses.h"

#include "home/GameOverView.h"
#include "home/GameRecords.h"
#include "home/HomeRecords.h"
#include "home/HomeVC.h"
#include "home/LaunchADView.h"
#include "home/MainTableViewCells.h"
#include "home/OlderHomeRecords.h"
#include "home/MainViewController.h"
#include "home/PalyGameVC.h"
#include "home/PlayGate.h"
#include "home/SpiritView.h"

namespace home {

void registerGameClasses() {
    // Can be called on its own; registerHomeClasses includes it, so the game's views, records and
    // play gate are registered whenever the home tab's classes are.
    for (const pf::Class* cls : {&PalyGameVC::staticClass(), &SpiritView::staticClass(), &GameOverView::staticClass(),
                                 &playgameguestModel::staticClass(), &shareData::staticClass(),
                                 &PlayGate::staticClass()})
        pf::Class::registerClass(*cls);
}

void registerHomeClasses() {
    registerGameClasses();
    for (const pf::Class* cls :
         {&MainViewController::staticClass(), &MainTableViewCell1::staticClass(), &MainTableViewCell2::staticClass(),
          &MainTableViewCell3::staticClass(), &LaunchADView::staticClass(), &ADModel::staticClass(),
          &FeastModelNew::staticClass(), &LotteryModel::staticClass(), &TaskModel::staticClass(),
          &LaunchADModel::staticClass(), &HomeVC::staticClass(), &SaveMoney::staticClass(),
          &RankCell::staticClass(), &DayModel::staticClass(), &FeastModel::staticClass(),
          &GrabViewController::staticClass()})
        pf::Class::registerClass(*cls);
}

}  // namespace home
