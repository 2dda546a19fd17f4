#pragma once
// The earn-coins activity list: a paged list (20 a page) of the coin-earning activities the
// server publishes, with pull-to-refresh and load-more. A row opens the activity's detail page
// in the in-app web page. No screen links here; it opens by class name ("EarnCOINSVC").
//
// Paging follows the goods list: a pull starts a new generation and a reply of an overtaken
// generation is dropped; a load-more that fails puts the page back; whether more rows exist is
// decided on every reply from the reply's "count" against the rows held.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/HttpRequestCentre.h"
#include "platform/runtime/Record.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace app {
struct ApiReply;
}

namespace tasks {

// One activity: `author`, `createtime`, `detail_title`, `detail_url`, `id`, `img_url`, `name`,
// `task_count`, `task_point`, as the server sends them.
class activityModel : public pf::Record {
    PF_OBJECT(activityModel, pf::Record)
};

// One row (reuse identifier "EarnCell"), from its interface file.
class EarnCell : public pf::UITableViewCell {
    PF_OBJECT(EarnCell, pf::UITableViewCell)
public:
    static std::shared_ptr<EarnCell> loadFromXib();

    std::weak_ptr<pf::UIView> cellBg;
    std::weak_ptr<pf::UIImageView> actionImage;
    std::weak_ptr<pf::UILabel> timeLable, authorLabel, namelable, task_count, task_point;

    static constexpr const char* kReuseIdentifier = "EarnCell";
};

class EarnCOINSVC : public pf::UIViewController, public pf::UITableViewDataSource, public pf::UITableViewDelegate {
    PF_OBJECT(EarnCOINSVC, pf::UIViewController)
public:
    std::weak_ptr<pf::UITableView> EarnTable;  // outlet of the interface file
    std::vector<std::shared_ptr<activityModel>> dataArray;
    int page = 1;

    void viewDidLoad() override;
    void dealloc() override;

    void initMj();
    void requestList();

    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override { return kRowHeight; }
    void didSelectRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;

    bool offersMore() const { return m_footer != nullptr; }

    static constexpr const char* kTitle = "赚金币";
    static constexpr int kPageSize = 20;
    static constexpr pf::CGFloat kRowHeight = 220;
    static constexpr double kFirstLoadDelay = 0.1;

private:
    void arrived(int page, std::uint64_t generation, const app::ApiReply& reply);
    void pageFailed(int page, std::uint64_t generation);
    void setOffersMore(bool more);
    void endRefreshing();

    std::shared_ptr<pf::RefreshHeader> m_header;
    std::shared_ptr<pf::RefreshFooter> m_footer;
    std::shared_ptr<pf::Timer> m_firstLoad;
    std::vector<std::shared_ptr<pf::HttpTask>> m_tasks;
    std::uint64_t m_generation = 0;
};

}  // namespace tasks
