#include "home/HomeClasses.h"

#include <mutex>

#include "home/GameOverView.h"
#include "home/GameRecords.h"
#include "home/PalyGameVC.h"
#include "home/PlayGate.h"
#include "home/SpiritView.h"

namespace home {

void registerGameClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const pf::Class* cls : {&PalyGameVC::staticClass(), &SpiritView::staticClass(), &GameOverView::staticClass(),
                                     &playgameguestModel::staticClass(), &shareData::staticClass(),
                                     &PlayGate::staticClass()})
            pf::Class::registerClass(*cls);
    });
}

}  // namespace home
