/*
 * Declares a reusable cell view, the data-source and delegate interfaces, an abstract layout with
 * a flow-layout subclass, and the scrolling view that ties them together. The view holds
 * per-section item counts, a map of on-screen cells by index path, a reuse pool, and a factory
 * table keyed by reuse identifier. It holds its data source and delegate only weakly. A layout is
 * prepared against the view and then reports content size and item frames, either for a rect or
 * for one index path. Cell and view are friends of each other, and each cell keeps a raw pointer
 * back to its view.
 */
#pragma once
// The collection view with a flow layout: items placed in lines (rows for vertical scrolling,
// columns for horizontal), each section inset and spaced, cells reused by identifier; only the
// items in view have cells. The flow layout finds the lines in view by binary search.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"

namespace pf {

class UICollectionView;

// An item view handed out by reuse identifier; UICollectionView, a friend, sets its private fields
// directly.
class UICollectionViewCell : public UIView {
    PF_OBJECT(UICollectionViewCell, UIView)
public:
    UICollectionViewCell();
    explicit UICollectionViewCell(const CGRect& frame);
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string id) { m_reuseIdentifier = std::move(id); }
    UIView* contentView() const { return m_contentView.get(); }
    // Behind the content, as large as the cell; the selected one shows while the cell is selected
    // or highlighted.
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);
    bool isSelected() const { return m_selected; }
    // Virtual, so a subclass can react when the flag changes.
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    // Empty hook for subclasses; the base cell keeps no per-item state to reset.
    virtual void prepareForReuse() {}
    virtual void awakeFromNib() {}

    void layoutSubviews() override;
    void touchesBegan(const UITouchList& touches, UIEvent* event) override;
    // A moving finger changes nothing in the cell's state.
    void touchesMoved(const UITouchList&, UIEvent*) override {}
    void touchesEnded(const UITouchList& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchList& touches, UIEvent* event) override;

private:
    friend class UICollectionView;
    std::string m_reuseIdentifier;
    std::shared_ptr<UIView> m_contentView;
    bool m_selected = false;
    bool m_highlighted = false;
    // Non-owning pointer back to the collection view; null until a collection view sets it.
    UICollectionView* m_collection = nullptr;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_selectedBackgroundView;
};

using UICollectionViewCellPtr = std::shared_ptr<UICollectionViewCell>;

enum class UICollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };
// Each position is a separate bit (1 to 32), leaving room to combine one vertical choice with one
// horizontal choice.
enum class UICollectionViewScrollPosition { None = 0, Top = 1, CenteredVertically = 2, Bottom = 4, Left = 8, CenteredHorizontally = 16, Right = 32 };

// One item's placement: its index path and its frame.
struct UICollectionViewLayoutAttributes {
    NSIndexPath indexPath;
    CGRect frame;
};

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    // One section unless overridden.
    virtual NSInteger numberOfSectionsInCollectionView(UICollectionView&) { return 1; }
    // Both pure virtual, so every data source must supply item counts and cells.
    virtual NSInteger numberOfItemsInSection(UICollectionView&, NSInteger section) = 0;
    virtual UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView&, NSIndexPath indexPath) = 0;
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool shouldSelectItemAtIndexPath(UICollectionView&, NSIndexPath) { return true; }
    virtual void didSelectItemAtIndexPath(UICollectionView&, NSIndexPath) {}
    virtual void didDeselectItemAtIndexPath(UICollectionView&, NSIndexPath) {}
    // Flow layout questions; negative sizes and spacings mean "use the layout's own".
    virtual CGSize sizeForItemAtIndexPath(UICollectionView&, NSIndexPath) { return {-1, -1}; }
    // Answers true after writing *inset, replacing the layout's sectionInset for that section; the
    // default answers false and leaves *inset untouched.
    virtual bool insetForSectionAtIndex(UICollectionView&, NSInteger, UIEdgeInsets* inset) { (void)inset; return false; }
    virtual CGFloat minimumLineSpacingForSectionAtIndex(UICollectionView&, NSInteger) { return -1; }
    virtual CGFloat minimumInteritemSpacingForSectionAtIndex(UICollectionView&, NSInteger) { return -1; }
};

class UICollectionViewLayout : public Object {
    PF_OBJECT(UICollectionViewLayout, Object)
public:
    virtual void prepareLayout(UICollectionView&) {}
    // The base layout places nothing: zero content size, no attributes for any rect, and false for
    // any index path.
    virtual CGSize collectionViewContentSize() const { return {}; }
    virtual std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const CGRect& rect) const {
        (void)rect;
        return {};
    }
    virtual bool layoutAttributesForItemAtIndexPath(NSIndexPath path, UICollectionViewLayoutAttributes* out) const {
        (void)path, (void)out;
        return false;
    }
};

class UICollectionViewFlowLayout : public UICollectionViewLayout {
    PF_OBJECT(UICollectionViewFlowLayout, UICollectionViewLayout)
public:
    // Defaults: items 50 by 50, with 10 points between lines and 10 points between items in a
    // line.
    CGSize itemSize{50, 50};
    CGFloat minimumLineSpacing = 10;
    CGFloat minimumInteritemSpacing = 10;
    UIEdgeInsets sectionInset;
    UICollectionViewScrollDirection scrollDirection = UICollectionViewScrollDirection::Vertical;
    CGSize headerReferenceSize;
    CGSize footerReferenceSize;

    void prepareLayout(UICollectionView& view) override;
    CGSize collectionViewContentSize() const override { return m_contentSize; }
    std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const CGRect& rect) const override;
    bool layoutAttributesForItemAtIndexPath(NSIndexPath path, UICollectionViewLayoutAttributes* out) const override;

private:
    // A run of items sharing one line; [first, last) indexes m_items, so a line of three items
    // starting at item 6 has first 6 and last 9.
    struct Line {
        CGFloat start, end;  // along the scroll axis
        std::size_t first, last;  // item range in m_items (last exclusive)
    };
    // Every item's attributes, laid out so that each Line's range indexes into this vector.
    std::vector<UICollectionViewLayoutAttributes> m_items;
    std::vector<Line> m_lines;
    // Index path to position in m_items, for lookups by path.
    std::map<NSIndexPath, std::size_t> m_index;
    // Returned by collectionViewContentSize.
    CGSize m_contentSize;
};

class UICollectionView : public UIScrollView {
    PF_OBJECT(UICollectionView, UIScrollView)
public:
    UICollectionView();
    UICollectionView(const CGRect& frame, std::shared_ptr<UICollectionViewLayout> layout);
    ~UICollectionView() override;

    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout);
    // Weak: the view never keeps its data source or delegate alive, and once their owner drops
    // them, lock() yields null.
    std::weak_ptr<UICollectionViewDataSource> dataSource;
    std::weak_ptr<UICollectionViewDelegate> collectionDelegate;
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& d);
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& d);
    bool allowsSelection = true;
    // Behind the items, as large as the view.
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);

    using CellFactory = std::function<UICollectionViewCellPtr()>;
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    void registerClass(const Class& cls, const std::string& identifier);
    // An interface file whose first object is a cell, its outlets the cell's own properties.
    void registerNib(const std::string& interfaceFile, const std::string& identifier);
    // Registers a factory that builds a T with make_shared. The lambda captures identifier by
    // value, so each cell it makes carries the identifier it was registered under. T must be
    // default-constructible and convertible to UICollectionViewCellPtr.
    template <class T>
    void registerClass(const std::string& identifier) {
        registerCellFactory(identifier, [identifier] {
            auto c = std::make_shared<T>();
            c->setReuseIdentifier(identifier);
            return c;
        });
    }
    // A pooled or new cell; a plain cell when the identifier was never registered.
    UICollectionViewCellPtr dequeueReusableCellWithReuseIdentifier(const std::string& identifier, NSIndexPath path);

    void reloadData();
    // Counts the entries of m_counts, so it answers 0 until item counts have been stored.
    NSInteger numberOfSections() const { return static_cast<NSInteger>(m_counts.size()); }
    NSInteger numberOfItemsInSection(NSInteger section) const;
    UICollectionViewCellPtr cellForItemAtIndexPath(NSIndexPath path) const;
    std::vector<UICollectionViewCellPtr> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleItems() const;
    // The bool says whether a match was found and written to *out.
    bool indexPathForCell(const UICollectionViewCell* cell, NSIndexPath* out) const;
    bool indexPathForItemAtPoint(CGPoint p, NSIndexPath* out) const;
    void scrollToItemAtIndexPath(NSIndexPath path, UICollectionViewScrollPosition position, bool animated);
    void selectItemAtIndexPath(NSIndexPath path, bool animated);
    void deselectItemAtIndexPath(NSIndexPath path, bool animated);
    std::size_t pooledCellCount() const;

    void layoutSubviews() override;

private:
    friend class UICollectionViewCell;
    friend class UICollectionViewFlowLayout;
    // Private; UICollectionViewCell reaches it as a friend.
    void cellTapped(UICollectionViewCell& cell);
    std::shared_ptr<UICollectionViewLayout> m_layout;
    // One item count per section, indexed by section.
    std::vector<NSInteger> m_counts;
    // Cells currently in view, keyed and ordered by index path.
    std::map<NSIndexPath, UICollectionViewCellPtr> m_visible;
    // Idle cells awaiting reuse, one list per reuse identifier.
    std::map<std::string, std::vector<UICollectionViewCellPtr>> m_pool;
    // Factories from registerCellFactory and registerClass, keyed by reuse identifier.
    std::map<std::string, CellFactory> m_factories;
    // Starts true: no data has been loaded when the view is made.
    bool m_needsReload = true;
    CGSize m_preparedSize;  // the view's size when the layout was last prepared
    // m_selected has meaning only while this flag is true; NSIndexPath offers no "none" value
    // here.
    bool m_hasSelection = false;
    NSIndexPath m_selected;
    std::shared_ptr<UIView> m_backgroundView;
};

using UICollectionViewPtr = std::shared_ptr<UICollectionView>;

}  // namespace pf
