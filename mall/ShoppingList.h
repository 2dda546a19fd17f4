#pragma once
// The goods list with its drop-down filters and featured boxes, as one component that a screen
// places in a view of its own: the mall tab shows it full screen, the older home screen on one
// page of its list area, each with its own parameters (where the bar and the table go, which
// view shows the first load's progress overlay, what a filter not chosen yet sends, how a
// goods detail opens).
//
// From top to bottom: a filter bar with three sections (region, merchant type, prize type), the
// four featured goods in the table header, and the goods, 30 a page, with pull-to-refresh and
// load-more. The first load asks for the goods and, one after another, the three filter lists
// and the featured goods; those four fail silently and stop the chain where they fail. Pulls
// and filter choices reload only the goods, from page 1, keeping the other filters.
//
// Replies reach the list only while it exists and only for the list it shows (GoodsPaging).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ApiRequest.h"
#include "mall/GoodsPaging.h"
#include "mall/GoodsRecords.h"
#include "mall/MallViews.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UITableView.h"
#include "widgets/DropDownListView.h"

namespace mall {

struct ShoppingListOptions {
    std::weak_ptr<pf::UIView> host;         // receives the bar, the table and the drop-down list
    std::weak_ptr<pf::UIView> overlayView;  // the first load's progress overlay (none: no overlay)
    pf::CGRect barFrame;                    // in the host's coordinates
    pf::CGRect tableFrame;
    pf::Value unchosenFilter;               // what a filter not chosen yet sends (nil: "(null)")
    std::function<void(const std::shared_ptr<GoodModel>&)> openDetail;
};

class ShoppingList : public pf::Object,
                     public vk::DropDownChooseDataSource,
                     public vk::DropDownChooseDelegate,
                     public pf::UITableViewDataSource,
                     public pf::UITableViewDelegate {
    PF_OBJECT(ShoppingList, pf::Object)
public:
    static std::shared_ptr<ShoppingList> create(ShoppingListOptions options);
    ~ShoppingList() override;

    // Builds the filter bar, the goods table with its header and the pull-to-refresh header.
    void loadingShopping();
    // "1": the first load (filter lists and featured goods in a chain, the goods at once);
    // "0": the goods only, with the current page and filters.
    void shoppingData(const pf::Value& flag);
    // Gives the four featured boxes their commands (each opens its goods).
    void allButtonHeadEvent();
    int page() const { return m_paging.page(); }
    void setPage(int page) { m_paging.setPage(page); }
    const GoodsPaging& paging() const { return m_paging; }

    // ----- views -----
    std::shared_ptr<vk::DropDownListView> dropDownView;
    std::shared_ptr<pf::UITableView> shoppingtable;
    std::shared_ptr<ShoppingHeadView> headView;
    const std::shared_ptr<pf::RefreshHeader>& refreshHeader() const { return m_header; }
    // The load-more footer, null while the list holds every goods of its filters.
    const std::shared_ptr<pf::RefreshFooter>& loadMoreFooter() const { return m_footer; }

    // ----- data -----
    std::vector<std::shared_ptr<ZoneModel>> zoneList;
    std::vector<std::shared_ptr<CustomertypeModel>> customertypeList;
    std::vector<std::shared_ptr<TypeModel>> typeList;
    std::vector<std::shared_ptr<GoodModel>> headeList;
    std::vector<std::shared_ptr<GoodModel>> goodList;

    // ----- the filter bar's data source and delegate -----
    std::optional<pf::NSInteger> numberOfSections() override { return kSections; }
    pf::NSInteger numberOfRowsInSection(pf::NSInteger section) override;
    std::optional<std::string> titleInSection(pf::NSInteger section, pf::NSInteger index) override;
    pf::NSInteger defaultShowSection(pf::NSInteger) override { return 0; }
    void chooseAtSection(pf::NSInteger section, pf::NSInteger index) override;

    // ----- the goods table's data source and delegate -----
    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override { return kRowHeight; }
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    void didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;

    static constexpr pf::NSInteger kSections = 3;
    static constexpr pf::CGFloat kRowHeight = 100;
    static constexpr pf::CGFloat kBarHeight = 40;
    static constexpr pf::CGFloat kTableGap = 0.5;  // between the bar and the table
    static constexpr const char* kZoneTitle = "地区";
    static constexpr const char* kCustomerTypeTitle = "商家类型";
    static constexpr const char* kTypeTitle = "奖品类型";

private:
    enum class ChainLink { Zones, CustomerTypes, Types, Featured };

    void requestChain(ChainLink link);
    void chainArrived(ChainLink link, const app::ApiReply& reply);
    void fillFeaturedBoxes();

    void requestGoods(const GoodsRequest& request, bool withOverlay);
    void goodsArrived(const GoodsRequest& request, const app::ApiReply& reply);
    void goodsFailed(const GoodsRequest& request);
    void endRefreshing();
    void loadNextPage();
    void setOffersMore(bool more);

    // Requests in flight, cancelled when the list goes; each leaves when its answer came.
    void track(std::uint64_t id, std::shared_ptr<pf::HttpTask> task);
    void untrack(std::uint64_t id) { m_tasks.erase(id); }

    ShoppingListOptions m_options;
    GoodsPaging m_paging;
    std::shared_ptr<pf::RefreshHeader> m_header;
    std::shared_ptr<pf::RefreshFooter> m_footer;
    std::map<std::uint64_t, std::shared_ptr<pf::HttpTask>> m_tasks;
    std::uint64_t m_nextTaskId = 0;
};

}  // namespace mall
