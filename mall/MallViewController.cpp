#include "mall/MallViewController.h"

#include "app/ScreenConventions.h"
#include "app/UIViewController+Vk.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

namespace mall {

namespace {

// The tab's bar: black translucent style, but opaque, white items, white Helvetica titles.

}  // namespace

void MallViewController::declareClass(pf::ClassBuilder<MallViewController>& c) {
    c.property("page", "int", [](const MallViewController& vc) { return pf::Value(vc.page()); },
               [](MallViewController& vc, const pf::Value& v) { vc.setPage(v.intValue()); });
    c.method("shoppingData:", [](MallViewController& vc, pf::Args args) {
        vc.shoppingData(args.empty() ? pf::Value() : args[0]);
    });
    c.method("loadingShopping", [](MallViewController& vc) { vc.loadingShopping(); });
    c.method("allButtonHeadEvent", [](MallViewController& vc) { vc.allButtonHeadEvent(); });
}

void MallViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    app::styleTitleBar(*this);
    loadingShopping();
    shoppingData(pf::Value("1"));
}

void MallViewController::loadingShopping() {
    auto root = view();
    // Built at the screen's size; the tab's container then fits the view between its bars and
    // the table follows (flexible width and height).
    const pf::CGRect screen = pf::UIScreen::mainScreen()->bounds();
    root->setFrame({0, 0, screen.width(), screen.height()});
    const pf::CGFloat width = screen.width();
    ShoppingListOptions options;
    options.host = root;
    options.overlayView = root;
    options.barFrame = {0, 0, width, ShoppingList::kBarHeight};
    // The table fills the rest of the screen's view, which lies between the tab's bars.
    const pf::CGFloat top = ShoppingList::kBarHeight + ShoppingList::kTableGap;
    options.tableFrame = {0, top, width, std::max<pf::CGFloat>(0, root->bounds().height() - top)};
    std::weak_ptr<MallViewController> weak = weakSelf<MallViewController>();
    options.openDetail = [weak](const std::shared_ptr<GoodModel>& good) {
        if (auto self = weak.lock()) vk::pushVC(*self, kDetailScreen, pf::Value(good));
    };
    m_list = ShoppingList::create(std::move(options));
    m_list->loadingShopping();
}

void MallViewController::shoppingData(const pf::Value& flag) {
    if (m_list) m_list->shoppingData(flag);
}

void MallViewController::allButtonHeadEvent() {
    if (m_list) m_list->allButtonHeadEvent();
}

void MallViewController::setPage(int page) {
    if (m_list) m_list->setPage(page);
}

}  // namespace mall
