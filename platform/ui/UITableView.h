#pragma once
// The table view: sections of rows with headers and footers, plain or grouped. Row geometry is
// computed once per reload (heights asked per row), and each layout pass only touches the rows in
// view: the visible range is found by binary search and cells that leave the view go to a reuse
// pool per identifier, so a table of any length keeps about a screenful of cells alive.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace pf {

class UITableView;

struct NSIndexPath {
    NSInteger section = 0;
    NSInteger row = 0;
    NSInteger item() const { return row; }
    static NSIndexPath indexPathForRow(NSInteger row, NSInteger section) { return {section, row}; }
    static NSIndexPath indexPathForItem(NSInteger item, NSInteger section) { return {section, item}; }
    friend bool operator==(const NSIndexPath&, const NSIndexPath&) = default;
    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};

enum class UITableViewStyle { Plain = 0, Grouped = 1 };
enum class UITableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class UITableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class UITableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
enum class UITableViewCellSeparatorStyle { None = 0, SingleLine = 1 };
enum class UITableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

class UITableViewCell : public UIView {
    PF_OBJECT(UITableViewCell, UIView)
public:
    UITableViewCell();
    UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string id) { m_reuseIdentifier = std::move(id); }
    UITableViewCellStyle cellStyle() const { return m_style; }
    UIView* contentView() const { return m_contentView.get(); }
    UILabel* textLabel();
    UILabel* detailTextLabel();
    UIImageView* imageView();
    // The mark at the row's end; it narrows the content view.
    UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);
    // Behind everything the cell holds, as large as the cell.
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    // While set, a selected or highlighted cell leaves out its grey fill.
    const std::shared_ptr<UIView>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);
    UIEdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(UIEdgeInsets inset);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    virtual void prepareForReuse() {}
    // Interface-file cells may set up their outlets here.
    virtual void awakeFromNib() {}

    void layoutSubviews() override;
    void drawContent(CGContext& context) override;
    void touchesBegan(const UITouchList& touches, UIEvent* event) override;
    void touchesEnded(const UITouchList& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchList& touches, UIEvent* event) override;
    void touchesMoved(const UITouchList& touches, UIEvent* event) override;

    // The table that shows the cell (set while it is in use).
    UITableView* tableView() const { return m_table; }

private:
    friend class UITableView;
    std::string m_reuseIdentifier;
    UITableViewCellStyle m_style = UITableViewCellStyle::Default;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel, m_detailLabel;
    std::shared_ptr<UIImageView> m_imageView;
    bool m_selected = false;
    bool m_highlighted = false;
    UITableView* m_table = nullptr;
    UITableViewCellAccessoryType m_accessoryType = UITableViewCellAccessoryType::None;
    UITableViewCellSelectionStyle m_selectionStyle = UITableViewCellSelectionStyle::Default;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    UIEdgeInsets m_separatorInset{0, 15, 0, 0};
};

using UITableViewCellPtr = std::shared_ptr<UITableViewCell>;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual NSInteger numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual NSInteger numberOfRowsInSection(UITableView&, NSInteger section) = 0;
    virtual UITableViewCellPtr cellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) = 0;
    virtual std::string titleForHeaderInSection(UITableView&, NSInteger) { return {}; }
    virtual std::string titleForFooterInSection(UITableView&, NSInteger) { return {}; }
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    // Negative answers mean "not given": the table's own setting is used.
    virtual CGFloat heightForRowAtIndexPath(UITableView&, NSIndexPath) { return -1; }
    virtual CGFloat heightForHeaderInSection(UITableView&, NSInteger) { return -1; }
    virtual CGFloat heightForFooterInSection(UITableView&, NSInteger) { return -1; }
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, NSInteger) { return nullptr; }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView&, NSInteger) { return nullptr; }
    virtual bool shouldHighlightRowAtIndexPath(UITableView&, NSIndexPath) { return true; }
    virtual void didSelectRowAtIndexPath(UITableView&, NSIndexPath) {}
    virtual void didDeselectRowAtIndexPath(UITableView&, NSIndexPath) {}
    virtual void willDisplayCell(UITableView&, UITableViewCell&, NSIndexPath) {}
};

class UITableView : public UIScrollView {
    PF_OBJECT(UITableView, UIScrollView)
public:
    UITableView();
    UITableView(const CGRect& frame, UITableViewStyle style);
    ~UITableView() override;

    UITableViewStyle style() const { return m_style; }
    std::weak_ptr<UITableViewDataSource> dataSource;
    std::weak_ptr<UITableViewDelegate> tableDelegate;
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& d);
    // Also the scroll delegate, as on the platform.
    void setDelegate(const std::shared_ptr<UITableViewDelegate>& d);

    CGFloat rowHeight = 44;
    CGFloat sectionHeaderHeight = 22;
    CGFloat sectionFooterHeight = 22;
    // The line under each row, which the cells draw.
    UITableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    const UIColorPtr& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(UIColorPtr color);
    bool allowsSelection = true;
    // Behind the rows, as large as the table's visible area.
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);

    const std::shared_ptr<UIView>& tableHeaderView() const { return m_headerView; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return m_footerView; }
    void setTableFooterView(std::shared_ptr<UIView> view);

    // ----- cells -----
    using CellFactory = std::function<UITableViewCellPtr()>;
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    // A registered class (by its record) or an interface file whose first object is a cell (the
    // file's outlets are the cell's own properties; see loadViewWithOwnOutlets).
    void registerClass(const Class& cls, const std::string& identifier);
    void registerNib(const std::string& interfaceFile, const std::string& identifier);
    template <class T>
    void registerClass(const std::string& identifier) {
        registerCellFactory(identifier, [identifier] {
            auto c = std::make_shared<T>();
            c->setReuseIdentifier(identifier);
            return c;
        });
    }
    // A pooled cell, else a new one when the identifier is registered, else null.
    UITableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& identifier);
    // Always a cell for a registered identifier.
    UITableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& identifier, NSIndexPath indexPath);

    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths);
    void reloadSections();
    void beginUpdates() {}
    void endUpdates() { rebuildRows(); }

    NSInteger numberOfSections() const { return static_cast<NSInteger>(m_sections.size()); }
    NSInteger numberOfRowsInSection(NSInteger section) const;
    UITableViewCellPtr cellForRowAtIndexPath(NSIndexPath indexPath) const;  // visible cells only
    std::vector<UITableViewCellPtr> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    bool indexPathForCell(const UITableViewCell* cell, NSIndexPath* out) const;
    bool indexPathForRowAtPoint(CGPoint p, NSIndexPath* out) const;
    CGRect rectForRowAtIndexPath(NSIndexPath indexPath) const;
    CGRect rectForHeaderInSection(NSInteger section) const;
    void scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated);

    bool indexPathForSelectedRow(NSIndexPath* out) const;
    void selectRowAtIndexPath(NSIndexPath indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(NSIndexPath indexPath, bool animated);

    // Cells held by the table: in view and pooled (tests check reuse with it).
    std::size_t cellCountInUse() const { return m_visible.size(); }
    std::size_t pooledCellCount() const;

    void layoutSubviews() override;

private:
    friend class UITableViewCell;
    struct SectionGeometry {
        CGFloat top = 0;
        CGFloat headerHeight = 0;
        CGFloat footerHeight = 0;
        std::vector<CGFloat> rowTops;  // n + 1 entries; the last is the end of the rows
        std::shared_ptr<UIView> header, footer;
        std::string headerTitle, footerTitle;
        // The header the table made for the title: only its label is laid out by the table; a
        // delegate's header view keeps its labels where its owner put them.
        std::shared_ptr<UILabel> headerTitleLabel;
        CGFloat bottom() const { return rowTops.back() + footerHeight; }
    };
    void computeGeometry();
    // Rows asked again and laid out anew; the selection stays.
    void rebuildRows();
    void layoutVisible();
    void recycle(NSIndexPath path, const UITableViewCellPtr& cell);
    void cellTapped(UITableViewCell& cell);
    void cellHighlighted(UITableViewCell& cell, bool on);
    std::shared_ptr<UIView> headerViewFor(NSInteger section, bool footer);

    UITableViewStyle m_style = UITableViewStyle::Plain;
    std::vector<SectionGeometry> m_sections;
    CGFloat m_headerHeight = 0;
    std::map<NSIndexPath, UITableViewCellPtr> m_visible;
    std::map<std::string, std::vector<UITableViewCellPtr>> m_pool;
    std::map<std::string, CellFactory> m_factories;
    std::vector<std::shared_ptr<UIView>> m_visibleHeaders;
    std::shared_ptr<UIView> m_headerView, m_footerView;
    bool m_hasSelection = false;
    NSIndexPath m_selected;
    bool m_needsReload = true;
    UITableViewCellSeparatorStyle m_separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    UIColorPtr m_separatorColor;
    std::shared_ptr<UIView> m_backgroundView;
};

using UITableViewPtr = std::shared_ptr<UITableView>;

}  // namespace pf
