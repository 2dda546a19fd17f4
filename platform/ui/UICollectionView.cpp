/*
 * Provides the collection cell, a flow layout and the collection view that ties them together.
 * When a reload is pending, layoutSubviews asks the data source for section and item counts. It
 * then has the layout compute every item frame once in prepareLayout and asks it which items
 * intersect the bounds. Cells already on screen are kept and moved; the rest go to pools by reuse
 * identifier, and missing ones are requested from the data source. Cells hold a raw back pointer
 * to the view to report taps, cleared when the view is destroyed. Selection is one index path kept
 * by the view and pushed into whichever cell shows it.
 */
#include "platform/ui/UICollectionView.h"

#include <algorithm>

#include "platform/ui/InterfaceFile.h"

namespace pf {

void UICollectionViewCell::declareClass(ClassBuilder<UICollectionViewCell>&) {}
void UICollectionViewLayout::declareClass(ClassBuilder<UICollectionViewLayout>&) {}
void UICollectionViewFlowLayout::declareClass(ClassBuilder<UICollectionViewFlowLayout>&) {}
void UICollectionView::declareClass(ClassBuilder<UICollectionView>&) {}

// ----- cell -----

UICollectionViewCell::UICollectionViewCell() : m_contentView(std::make_shared<UIView>()) { addSubview(m_contentView); }
UICollectionViewCell::UICollectionViewCell(const CGRect& frame) : UICollectionViewCell() { setFrame(frame); }

// Only marks for layout: layoutSubviews works out whether the selected background is visible.
void UICollectionViewCell::setSelected(bool selected) {
    m_selected = selected;
    setNeedsLayout();
}
void UICollectionViewCell::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    setNeedsLayout();
}

void UICollectionViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    replaceLaidOutView(m_backgroundView, std::move(view));
}

void UICollectionViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    replaceLaidOutView(m_selectedBackgroundView, std::move(view));
}

// The background views are attached here rather than in their setters. The plain background goes
// to the bottom and the selected background directly below the content view, so it sits above the
// plain background.
void UICollectionViewCell::layoutSubviews() {
    m_contentView->setFrame(bounds());
    if (m_backgroundView) {
        if (m_backgroundView->superview() != this) insertSubview(m_backgroundView, 0);
        m_backgroundView->setFrame(bounds());
    }
    if (m_selectedBackgroundView) {
        if (m_selectedBackgroundView->superview() != this) insertSubviewBelow(m_selectedBackgroundView, m_contentView.get());
        m_selectedBackgroundView->setFrame(bounds());
        // The selected background shows while the cell is selected or highlighted.
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    }
}

void UICollectionViewCell::touchesBegan(const UITouchList&, UIEvent*) {
    // The highlight appears only when the view allows selection; ending the touch always reports
    // the tap and leaves the view to decide on selection.
    if (m_collection && m_collection->allowsSelection) setHighlighted(true);
}
void UICollectionViewCell::touchesEnded(const UITouchList&, UIEvent*) {
    setHighlighted(false);
    if (m_collection) m_collection->cellTapped(*this);
}
void UICollectionViewCell::touchesCancelled(const UITouchList&, UIEvent*) { setHighlighted(false); }

// ----- flow layout -----

void UICollectionViewFlowLayout::prepareLayout(UICollectionView& view) {
    // Every item's frame is rebuilt from scratch. Sections are walked in order, keeping a running
    // position along the scroll axis.
    m_items.clear();
    m_lines.clear();
    m_index.clear();
    // Vertical scrolling lays items in rows across the width, with the position growing downward;
    // cross, along and rect map sizes and frames onto the two axes, so one loop serves both
    // directions.
    const bool vertical = scrollDirection == UICollectionViewScrollDirection::Vertical;
    auto d = view.collectionDelegate.lock();
    const CGFloat crossSize = vertical ? view.bounds().width() : view.bounds().height();
    auto cross = [vertical](CGSize s) { return vertical ? s.width : s.height; };
    auto along = [vertical](CGSize s) { return vertical ? s.height : s.width; };
    auto rect = [vertical](CGFloat a, CGFloat c, CGFloat alongLen, CGFloat crossLen) {
        return vertical ? CGRect{c, a, crossLen, alongLen} : CGRect{a, c, alongLen, crossLen};
    };
    CGFloat pos = 0;
    for (NSInteger s = 0; s < view.numberOfSections(); ++s) {
        UIEdgeInsets inset = sectionInset;
        // The delegate may overwrite the inset. A negative spacing, or no delegate, falls back to
        // the layout's own value.
        if (d) d->insetForSectionAtIndex(view, s, &inset);
        CGFloat lineSpacing = d ? d->minimumLineSpacingForSectionAtIndex(view, s) : -1;
        if (lineSpacing < 0) lineSpacing = minimumLineSpacing;
        CGFloat interSpacing = d ? d->minimumInteritemSpacingForSectionAtIndex(view, s) : -1;
        if (interSpacing < 0) interSpacing = minimumInteritemSpacing;
        const CGFloat crossStart = vertical ? inset.left : inset.top;
        const CGFloat crossEnd = crossSize - (vertical ? inset.right : inset.bottom);
        // Only the header's extent along the axis is reserved, together with the leading inset,
        // before the first line.
        pos += along(headerReferenceSize) + (vertical ? inset.top : inset.left);
        std::vector<CGSize> sizes;
        const NSInteger count = view.numberOfItemsInSection(s);
        sizes.reserve(static_cast<std::size_t>(count));
        for (NSInteger i = 0; i < count; ++i) {
            // A negative width or height from the delegate, or no delegate at all, means the
            // layout's itemSize is used.
            CGSize sz = d ? d->sizeForItemAtIndexPath(view, {s, i}) : CGSize{-1, -1};
            if (sz.width < 0 || sz.height < 0) sz = itemSize;
            sizes.push_back(sz);
        }
        std::size_t i = 0;
        CGFloat lastGap = interSpacing;
        // Items are packed greedily, one line at a time, each line taking as many as fit across
        // the section.
        while (i < sizes.size()) {
            // Fill one line.
            std::size_t j = i;
            CGFloat used = 0, thickness = 0;
            while (j < sizes.size()) {
                const CGFloat need = used + (j > i ? interSpacing : 0) + cross(sizes[j]);
                // The first item of a line is always placed, even if it is wider than the line;
                // the 0.001 absorbs rounding. Example: 300 available, items 100 wide, spacing 10:
                // 100, 210, then 320 breaks, so the line holds two.
                if (j > i && need > crossEnd - crossStart + 0.001) break;
                used = need;
                thickness = std::max(thickness, along(sizes[j]));
                ++j;
            }
            const bool lastLine = j >= sizes.size();
            // Full lines spread their items across the line; the last keeps the spacing before it.
            CGFloat gap = interSpacing;
            if (j - i > 1) {
                CGFloat items = 0;
                for (std::size_t k = i; k < j; ++k) items += cross(sizes[k]);
                // Justified gap: the free space divided by the gaps between items. In the example,
                // (300 − 200) / 1 = 100.
                const CGFloat spread = (crossEnd - crossStart - items) / static_cast<CGFloat>(j - i - 1);
                // A short last line uses the smaller of its own spread and the previous line's
                // gap, so it lines up with the lines above instead of stretching. In a single-line
                // section, lastGap is still interSpacing.
                gap = lastLine ? std::min(spread, lastGap) : spread;
                lastGap = gap;
            }
            // The line records its extent along the axis and its item range [first, last) in
            // m_items for the rectangle query.
            Line line{pos, pos + thickness, m_items.size(), 0};
            CGFloat c = crossStart;
            for (std::size_t k = i; k < j; ++k) {
                // Items thinner than the line are centred within its thickness.
                const CGFloat a = pos + (thickness - along(sizes[k])) / 2;
                // m_index maps each index path to its position in m_items for single-item lookups.
                m_index[{s, static_cast<NSInteger>(k)}] = m_items.size();
                m_items.push_back({{s, static_cast<NSInteger>(k)}, rect(a, c, along(sizes[k]), cross(sizes[k]))});
                c += cross(sizes[k]) + gap;
            }
            line.last = m_items.size();
            m_lines.push_back(line);
            // No line spacing is added after a section's last line.
            pos += thickness + (lastLine ? 0 : lineSpacing);
            i = j;
        }
        pos += (vertical ? inset.bottom : inset.right) + along(footerReferenceSize);
    }
    // The cross size always equals the view's, so only the scrolling axis grows with content.
    m_contentSize = vertical ? CGSize{crossSize, pos} : CGSize{pos, crossSize};
}

std::vector<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const CGRect& r) const {
    const bool vertical = scrollDirection == UICollectionViewScrollDirection::Vertical;
    const CGFloat lo = vertical ? r.minY() : r.minX(), hi = vertical ? r.maxY() : r.maxX();
    std::vector<UICollectionViewLayoutAttributes> out;
    // Lines are stored in increasing position, so a binary search finds the first line ending
    // after the rectangle's start. Scanning stops at the first line starting at or past its end,
    // and each item's frame is still tested against the rectangle.
    auto it = std::upper_bound(m_lines.begin(), m_lines.end(), lo, [](CGFloat v, const Line& l) { return v < l.end; });
    for (; it != m_lines.end() && it->start < hi; ++it)
        for (std::size_t k = it->first; k < it->last; ++k)
            if (m_items[k].frame.intersects(r)) out.push_back(m_items[k]);
    return out;
}

bool UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(NSIndexPath path,
                                                                     UICollectionViewLayoutAttributes* out) const {
    // Only paths present in the last prepared layout are found; out may be null to just test
    // presence.
    auto it = m_index.find(path);
    if (it == m_index.end()) return false;
    if (out) *out = m_items[it->second];
    return true;
}

// ----- collection view -----

UICollectionView::UICollectionView() : m_layout(std::make_shared<UICollectionViewFlowLayout>()) {
    setBackgroundColor(UIColor::blackColor());
}

UICollectionView::UICollectionView(const CGRect& frame, std::shared_ptr<UICollectionViewLayout> layout) : UICollectionView() {
    // A null layout keeps the default flow layout.
    if (layout) m_layout = std::move(layout);
    setFrame(frame);
}

// Visible and pooled cells may outlive the view, so their back pointers are cleared to stop later
// taps reaching it.
UICollectionView::~UICollectionView() {
    for (auto& [p, c] : m_visible) c->m_collection = nullptr;
    for (auto& [id, cells] : m_pool)
        for (auto& c : cells) c->m_collection = nullptr;
}

void UICollectionView::setBackgroundView(std::shared_ptr<UIView> view) {
    replaceLaidOutView(m_backgroundView, std::move(view));
}

void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout) {
    // Null is ignored; a new layout forces a full reload so counts and frames are rebuilt.
    if (!layout) return;
    m_layout = std::move(layout);
    m_needsReload = true;
    setNeedsLayout();
}

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& d) {
    // Changing the data source or delegate schedules a full reload on the next layout pass.
    dataSource = d;
    m_needsReload = true;
    setNeedsLayout();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& d) {
    collectionDelegate = d;
    // The same object also serves as the scroll view's delegate.
    UIScrollView::setDelegate(d);
    m_needsReload = true;
    setNeedsLayout();
}

void UICollectionView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    m_factories[identifier] = std::move(factory);
}

void UICollectionView::registerClass(const Class& cls, const std::string& identifier) {
    // The factory keeps a pointer to the class description, so that description must stay alive as
    // long as the registration.
    const Class* c = &cls;
    registerCellFactory(identifier, [c, identifier]() -> UICollectionViewCellPtr {
        auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(c->create());
        if (cell) cell->setReuseIdentifier(identifier);
        return cell;
    });
}

void UICollectionView::registerNib(const std::string& interfaceFile, const std::string& identifier) {
    // Each factory call loads a new cell from the interface file.
    registerCellFactory(identifier, [interfaceFile, identifier]() -> UICollectionViewCellPtr {
        auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(loadViewWithOwnOutlets(interfaceFile));
        if (cell) cell->setReuseIdentifier(identifier);
        return cell;
    });
}

// Takes the most recently pooled cell for the identifier and prepares it for reuse. Otherwise the
// registered factory is used, and failing that a plain cell tagged with the identifier, so it can
// still return to the pool.
UICollectionViewCellPtr UICollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier, NSIndexPath path) {
    UICollectionViewCellPtr cell;
    auto it = m_pool.find(identifier);
    if (it != m_pool.end() && !it->second.empty()) {
        cell = std::move(it->second.back());
        it->second.pop_back();
        cell->prepareForReuse();
    } else {
        if (auto f = m_factories.find(identifier); f != m_factories.end()) cell = f->second();
        if (!cell) {
            cell = std::make_shared<UICollectionViewCell>();
            cell->setReuseIdentifier(identifier);
        }
    }
    // The cell has its item's size before the data source fills it, so what it puts into the
    // content view is sized against the real cell: a view that follows its superview's size
    // would otherwise grow by the whole item when a new, zero-sized cell is placed.
    UICollectionViewLayoutAttributes attributes;
    // Sized only when the path exists in the current layout; otherwise the cell keeps whatever
    // frame it had.
    if (m_layout->layoutAttributesForItemAtIndexPath(path, &attributes)) {
        cell->setFrame(attributes.frame);
        cell->layoutIfNeeded();
    }
    return cell;
}

std::size_t UICollectionView::pooledCellCount() const {
    std::size_t n = 0;
    for (auto& [id, cells] : m_pool) n += cells.size();
    return n;
}

// Visible cells return to their pools, and cells without a reuse identifier are dropped. Counts
// are re-read from the data source only on the next layout pass.
void UICollectionView::reloadData() {
    for (auto& [p, c] : m_visible) {
        c->removeFromSuperview();
        if (!c->reuseIdentifier().empty()) m_pool[c->reuseIdentifier()].push_back(c);
    }
    m_visible.clear();
    m_needsReload = true;
    setNeedsLayout();
}

NSInteger UICollectionView::numberOfItemsInSection(NSInteger section) const {
    // Sections outside the cached counts report zero items.
    return section >= 0 && section < numberOfSections() ? m_counts[static_cast<std::size_t>(section)] : 0;
}

// The order matters: counts are refreshed before prepareLayout because the layout reads them
// through numberOfItemsInSection.
void UICollectionView::layoutSubviews() {
    auto ds = dataSource.lock();
    const bool reload = m_needsReload;
    if (reload) {
        m_needsReload = false;
        m_counts.clear();
        const NSInteger n = ds ? std::max<NSInteger>(0, ds->numberOfSectionsInCollectionView(*this)) : 0;
        // Negative section or item counts from the data source are treated as zero.
        for (NSInteger s = 0; s < n; ++s) m_counts.push_back(std::max<NSInteger>(0, ds->numberOfItemsInSection(*this, s)));
        for (auto& [p, c] : m_visible) {
            c->removeFromSuperview();
            if (!c->reuseIdentifier().empty()) m_pool[c->reuseIdentifier()].push_back(c);
        }
        m_visible.clear();
    }
    // The layout also follows a change of the view's size, as a flow layout does on the phone:
    // the cells on screen keep their content and take their new frames below.
    if (reload || bounds().size != m_preparedSize) {
        m_layout->prepareLayout(*this);
        m_preparedSize = bounds().size;
        setContentSize(m_layout->collectionViewContentSize());
    }
    if (m_backgroundView) {
        if (m_backgroundView->superview() != this) insertSubview(m_backgroundView, 0);
        m_backgroundView->setFrame(bounds());
    }
    // Only items whose frames intersect the current bounds get cells.
    const auto attrs = m_layout->layoutAttributesForElementsInRect(bounds());
    std::map<NSIndexPath, CGRect> needed;
    for (auto& a : attrs) needed[a.indexPath] = a.frame;
    // Cells whose item is no longer needed leave the view and return to their pool.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!needed.count(it->first)) {
            it->second->removeFromSuperview();
            if (!it->second->reuseIdentifier().empty()) m_pool[it->second->reuseIdentifier()].push_back(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    // Cells already shown only move to their new frame. New ones come from the data source, or a
    // plain cell if it gives none, and take the view's selection state.
    for (auto& [path, frame] : needed) {
        if (auto it = m_visible.find(path); it != m_visible.end()) {
            it->second->setFrame(frame);
            continue;
        }
        UICollectionViewCellPtr cell = ds ? ds->cellForItemAtIndexPath(*this, path) : nullptr;
        if (!cell) cell = std::make_shared<UICollectionViewCell>();
        cell->m_collection = this;
        cell->setFrame(frame);
        cell->setSelected(m_hasSelection && m_selected == path);
        // Inserted just above the background view when there is one, so cells never cover it.
        insertSubview(cell, m_backgroundView ? 1 : 0);
        m_visible.emplace(path, cell);
    }
}

// Only cells currently on screen are found; any other path gives null.
UICollectionViewCellPtr UICollectionView::cellForItemAtIndexPath(NSIndexPath path) const {
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<UICollectionViewCellPtr> UICollectionView::visibleCells() const {
    std::vector<UICollectionViewCellPtr> out;
    for (auto& [p, c] : m_visible) out.push_back(c);
    return out;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() const {
    std::vector<NSIndexPath> out;
    for (auto& [p, c] : m_visible) out.push_back(p);
    return out;
}

// A linear search over the visible cells.
bool UICollectionView::indexPathForCell(const UICollectionViewCell* cell, NSIndexPath* out) const {
    for (auto& [p, c] : m_visible)
        if (c.get() == cell) {
            if (out) *out = p;
            return true;
        }
    return false;
}

bool UICollectionView::indexPathForItemAtPoint(CGPoint p, NSIndexPath* out) const {
    // A 1x1 rectangle at the point narrows the query to the lines that can contain it.
    for (auto& a : m_layout->layoutAttributesForElementsInRect({p.x, p.y, 1, 1}))
        if (a.frame.contains(p)) {
            if (out) *out = a.indexPath;
            return true;
        }
    return false;
}

void UICollectionView::scrollToItemAtIndexPath(NSIndexPath path, UICollectionViewScrollPosition position, bool animated) {
    // A pending reload is applied first so the layout knows the item's frame; an unknown path does
    // nothing.
    if (m_needsReload) layoutIfNeeded();
    UICollectionViewLayoutAttributes a;
    if (!m_layout->layoutAttributesForItemAtIndexPath(path, &a)) return;
    CGPoint o = contentOffset();
    const CGRect b = bounds();
    // Each position sets one axis and keeps the other. Example: CenteredHorizontally with item
    // midX 500 and a width of 320 gives x 340, then clamped to the scrollable range.
    switch (position) {
        case UICollectionViewScrollPosition::Left: o.x = a.frame.minX(); break;
        case UICollectionViewScrollPosition::Right: o.x = a.frame.maxX() - b.width(); break;
        case UICollectionViewScrollPosition::CenteredHorizontally: o.x = a.frame.midX() - b.width() / 2; break;
        case UICollectionViewScrollPosition::Top: o.y = a.frame.minY(); break;
        case UICollectionViewScrollPosition::Bottom: o.y = a.frame.maxY() - b.height(); break;
        case UICollectionViewScrollPosition::CenteredVertically: o.y = a.frame.midY() - b.height() / 2; break;
        case UICollectionViewScrollPosition::None: scrollRectToVisible(a.frame, animated); return;
    }
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    setContentOffset({std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)}, animated);
}

void UICollectionView::selectItemAtIndexPath(NSIndexPath path, bool) {
    // One item is selected at a time. The path need not be on screen: a cell shown later picks up
    // the selection in layoutSubviews.
    if (m_hasSelection)
        if (auto c = cellForItemAtIndexPath(m_selected)) c->setSelected(false);
    m_hasSelection = true;
    m_selected = path;
    if (auto c = cellForItemAtIndexPath(path)) c->setSelected(true);
}

void UICollectionView::deselectItemAtIndexPath(NSIndexPath path, bool) {
    // Only the currently selected path can be deselected; any other path is ignored.
    if (!m_hasSelection || !(m_selected == path)) return;
    m_hasSelection = false;
    if (auto c = cellForItemAtIndexPath(path)) c->setSelected(false);
}

void UICollectionView::cellTapped(UICollectionViewCell& cell) {
    if (!allowsSelection) return;
    NSIndexPath path;
    if (!indexPathForCell(&cell, &path)) return;
    // A strong reference keeps the view alive while delegate callbacks run, even if they remove
    // it.
    auto keep = std::static_pointer_cast<UICollectionView>(shared_from_this());
    auto d = collectionDelegate.lock();
    // The delegate may refuse the selection; when it allows it, the item is selected before the
    // delegate hears of it.
    if (d && !d->shouldSelectItemAtIndexPath(*this, path)) return;
    selectItemAtIndexPath(path, false);
    if (d) d->didSelectItemAtIndexPath(*this, path);
}

}  // namespace pf
