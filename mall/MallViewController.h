#pragma once
// The mall tab ("商城"): the goods list with its three drop-down filters and four featured
// goods, full screen under the tab's navigation bar. A featured box or a row opens the goods
// detail with its record. The list itself is the reusable ShoppingList; the screen gives it
// its place and its parameters, styles the tab's bar and starts the first load.
#include <memory>

#include "mall/ShoppingList.h"
#include "platform/ui/UIViewController.h"

namespace mall {

class MallViewController : public pf::UIViewController {
    PF_OBJECT(MallViewController, pf::UIViewController)
public:
    void viewDidLoad() override;

    // Builds the filter bar and the goods table (the list component).
    void loadingShopping();
    // "1": the first load; "0": the goods only (see ShoppingList).
    void shoppingData(const pf::Value& flag);
    void allButtonHeadEvent();
    int page() const { return m_list ? m_list->page() : 1; }
    void setPage(int page);

    ShoppingList* list() const { return m_list.get(); }
    vk::DropDownListView* dropDownView() const { return m_list ? m_list->dropDownView.get() : nullptr; }
    pf::UITableView* shoppingtable() const { return m_list ? m_list->shoppingtable.get() : nullptr; }

    static constexpr const char* kTitle = "商城";
    static constexpr const char* kDetailScreen = "ShoppingDetailVC";

private:
    std::shared_ptr<ShoppingList> m_list;
};

}  // namespace mall
