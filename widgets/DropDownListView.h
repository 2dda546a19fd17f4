#pragma once
// A bar of filter sections. Each section shows its current choice as a button title with a
// small arrow at its right end; tapping a section turns the arrow over and drops a list of the
// section's choices under it, over a dimmed backdrop placed in `mSuperView`; choosing a row puts
// its text on the section's button and tells the delegate. The bar asks its data source for
// everything it shows and keeps no choice of its own. Data source, delegate and host view are
// held weakly.
//
// Tags: button i is 1000 + i, arrow i is 3000 + i.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

namespace vk {

class DropDownChooseDataSource {
public:
    virtual ~DropDownChooseDataSource() = default;
    // Optional: without it (nullopt) the bar cannot be built.
    virtual std::optional<pf::NSInteger> numberOfSections() { return std::nullopt; }
    virtual pf::NSInteger numberOfRowsInSection(pf::NSInteger section) = 0;
    // Optional: without it (nullopt) every button shows "--".
    virtual std::optional<std::string> titleInSection(pf::NSInteger section, pf::NSInteger index) {
        (void)section, (void)index;
        return std::nullopt;
    }
    virtual pf::NSInteger defaultShowSection(pf::NSInteger section) = 0;
};

class DropDownChooseDelegate {
public:
    virtual ~DropDownChooseDelegate() = default;
    // A row was chosen; sent after the section's button was retitled, before the list closes.
    virtual void chooseAtSection(pf::NSInteger section, pf::NSInteger index) = 0;
};

class DropDownListView : public pf::UIView, public pf::UITableViewDataSource, public pf::UITableViewDelegate {
    PF_OBJECT(DropDownListView, pf::UIView)
public:
    DropDownListView();
    explicit DropDownListView(const pf::CGRect& frame);
    // The bar with one button per section; null when the data source has no section count or
    // answers 0 (a negative count gives a bar without sections).
    static std::shared_ptr<DropDownListView> create(const pf::CGRect& frame,
                                                    const std::shared_ptr<DropDownChooseDataSource>& dataSource,
                                                    const std::shared_ptr<DropDownChooseDelegate>& delegate);

    std::shared_ptr<DropDownChooseDataSource> dropDownDataSource() const { return m_dataSource.lock(); }
    std::shared_ptr<DropDownChooseDelegate> dropDownDelegate() const { return m_delegate.lock(); }
    // The view that receives the backdrop and the list; the bar's frame is read in its
    // coordinates. Set it before the first tap.
    std::shared_ptr<pf::UIView> mSuperView() const { return m_superView.lock(); }
    void setMSuperView(const std::shared_ptr<pf::UIView>& view) { m_superView = view; }
    pf::UIView* mTableBaseView() const { return m_tableBaseView.get(); }
    // The list (null until a list has opened once); reload it after the entries change.
    pf::UITableView* mTableView() const { return m_tableView.get(); }
    pf::NSInteger currentExtendSection() const { return m_currentExtendSection; }

    void setTitle(const std::string& title, pf::NSInteger section);
    bool isShow() const { return m_currentExtendSection != -1; }
    void hideExtendedChooseView();
    void showChooseListViewInSection(pf::NSInteger section, pf::NSInteger choosedIndex);

    // Actions.
    void sectionBtnTouch(pf::UIButton& button);
    void bgTappedAction();
    // Escape closes an open list as a tap on its backdrop does; a list still closing takes it
    // and does nothing with it; a closed bar lets it pass. The backdrop takes the keys in front
    // while the list is open or closing, so neither Escape nor Return reaches what it covers.
    bool cancelOperation() override;

    // The list's data source and delegate.
    pf::NSInteger numberOfSectionsInTableView(pf::UITableView&) override { return 1; }
    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger section) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;
    pf::CGFloat heightForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath) override { return 40; }
    void didSelectRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) override;

    static constexpr pf::NSInteger kButtonTagBase = 1000;
    static constexpr pf::NSInteger kArrowTagBase = 3000;
    static constexpr pf::CGFloat kListHeight = 240;
    static constexpr const char* kArrowImageName = "down_dark.png";

private:
    void turnArrow(pf::NSInteger section);
    pf::UIButton* buttonAt(pf::NSInteger section);
    pf::UIImageView* arrowAt(pf::NSInteger section);

    std::weak_ptr<DropDownChooseDataSource> m_dataSource;
    std::weak_ptr<DropDownChooseDelegate> m_delegate;
    std::weak_ptr<pf::UIView> m_superView;
    std::shared_ptr<pf::UIView> m_tableBaseView;
    std::shared_ptr<pf::UITableView> m_tableView;
    pf::NSInteger m_currentExtendSection = -1;
};

}  // namespace vk
