/*
 * Registers the mall's screens, views and records in the platform's class table so they can be
 * created by name.
 */
#include "mall/MallClasses.h"

#include "mall/GoodsRecords.h"
#include "mall/MallViewController.h"
#include "mall/MallViews.h"
#include "mall/ShoppingDetailVC.h"
#include "mall/ShoppingList.h"

namespace mall {

void registerMallClasses() {
    // Each of the nine listed classes gets one registerClass call, in this order.
    for (const pf::Class* cls : {&MallViewController::staticClass(), &ShoppingDetailVC::staticClass(),
                                 &ShoppingList::staticClass(), &ShoppingCell::staticClass(),
                                 &ShoppingHeadView::staticClass(), &GoodModel::staticClass(), &ZoneModel::staticClass(),
                                 &CustomertypeModel::staticClass(), &TypeModel::staticClass()})
        pf::Class::registerClass(*cls);
}

}  // namespace mall
