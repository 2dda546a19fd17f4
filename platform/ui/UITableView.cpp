/*
 * Builds per-section geometry from the data source and delegate, then on each layout pass creates,
 * reuses and places only the cells and section headers inside the bounds. Each section holds a
 * rowTops list with one entry more than it has rows, so row r spans rowTops[r] to rowTops[r + 1];
 * the visible-row, point and rect lookups all read it. Cells that leave view go into a pool keyed
 * by reuse identifier, which dequeue checks before any factory. Cells call back through a table
 * pointer that the destructor clears. The table keeps a single optional selection.
 */
#include "platform/ui/UITableView.h"

#include <algorithm>

#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UIEvent.h"

namespace pf {

void UITableViewCell::declareClass(ClassBuilder<UITableViewCell>&) {}
void UITableView::declareClass(ClassBuilder<UITableView>& c) {
    // Registers rowHeight as a CGFloat property that can be read and written by name through
    // Value.
    c.property("rowHeight", "CGFloat", [](const UITableView& t) { return Value(t.rowHeight); },
               [](UITableView& t, const Value& v) { t.rowHeight = v.doubleValue(); });
}

// ----- cell -----

UITableViewCell::UITableViewCell() : UITableViewCell(UITableViewCellStyle::Default, "") {}

// Every cell starts 320 by 44 points with a full-size content view. Labels and the image view are
// created only when first requested.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : m_reuseIdentifier(std::move(reuseIdentifier)), m_style(style), m_contentView(std::make_shared<UIView>()) {
    setBackgroundColor(UIColor::whiteColor());
    setFrame({0, 0, 320, 44});
    m_contentView->setFrame(bounds());
    addSubview(m_contentView);
}

UILabel* UITableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = std::make_shared<UILabel>();
        // Created on first use; the Subtitle style gets a bold font and the others a regular one.
        // Adding the label asks for a layout, so it receives a frame.
        m_textLabel->setFont(m_style == UITableViewCellStyle::Subtitle ? UIFont::boldSystemFontOfSize(16)
                                                                       : UIFont::systemFontOfSize(16));
        m_contentView->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel.get();
}

UILabel* UITableViewCell::detailTextLabel() {
    // The Default style has no detail label and returns null on every call. Subtitle uses 12-point
    // text, and Value1 right-aligns it.
    if (m_style == UITableViewCellStyle::Default) return nullptr;
    if (!m_detailLabel) {
        m_detailLabel = std::make_shared<UILabel>();
        m_detailLabel->setFont(UIFont::systemFontOfSize(m_style == UITableViewCellStyle::Subtitle ? 12 : 16));
        m_detailLabel->setTextColor(UIColor::grayColor());
        if (m_style == UITableViewCellStyle::Value1) m_detailLabel->setTextAlignment(NSTextAlignment::Right);
        m_contentView->addSubview(m_detailLabel);
        setNeedsLayout();
    }
    return m_detailLabel.get();
}

UIImageView* UITableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = std::make_shared<UIImageView>();
        m_contentView->addSubview(m_imageView);
        setNeedsLayout();
    }
    return m_imageView.get();
}

// The animation flag is ignored; drawContent paints the new state on the next draw.
void UITableViewCell::setSelected(bool selected, bool) {
    m_selected = selected;
    setNeedsDisplay();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    if (type == m_accessoryType) return;
    m_accessoryType = type;
    // An accessory narrows the content view, so a change needs both a layout and a redraw.
    setNeedsLayout();
    setNeedsDisplay();
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
    if (style == m_selectionStyle) return;
    m_selectionStyle = style;
    setNeedsDisplay();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    // The view is swapped through the shared helper; layoutSubviews puts it at the back and sizes
    // it to the cell.
    replaceLaidOutView(m_backgroundView, std::move(view));
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (view == m_selectedBackgroundView) return;
    m_selectedBackgroundView = std::move(view);
    setNeedsDisplay();
}

void UITableViewCell::setSeparatorInset(UIEdgeInsets inset) {
    if (inset == m_separatorInset) return;
    m_separatorInset = inset;
    setNeedsDisplay();
}

void UITableViewCell::layoutSubviews() {
    const CGRect b = bounds();
    // Any accessory takes 33 points from the content width: a 320-wide cell with a checkmark has
    // 287 for content.
    const CGFloat accessory = m_accessoryType == UITableViewCellAccessoryType::None ? 0 : 33;
    m_contentView->setFrame({0, 0, b.width() - accessory, b.height()});
    if (m_backgroundView) {
        // Index 0 keeps the background view under the content view.
        if (m_backgroundView->superview() != this) insertSubview(m_backgroundView, 0);
        m_backgroundView->setFrame(b);
    }
    const CGRect c = m_contentView->bounds();
    CGFloat x = 15;
    if (m_imageView && m_imageView->image()) {
        const CGSize s = m_imageView->image()->size();
        const CGFloat h = std::min(s.height, c.height());
        // The image is scaled to fit the content height while keeping its proportions: a 60x40
        // image in a 44-high cell stays 60x40, and an 80x80 one becomes 44x44. Zero height gives
        // zero width.
        const CGFloat w = s.height > 0 ? s.width * h / s.height : 0;
        m_imageView->setFrame({15, (c.height() - h) / 2, w, h});
        // Text starts 15 points past the image, which itself sits 15 from the left edge.
        x = 15 + w + 15;
    }
    // Leaves a 15-point margin on the right and never goes negative.
    const CGFloat width = std::max<CGFloat>(0, c.width() - x - 15);
    // Subtitle stacks two lines only when the detail text is not empty; otherwise the text label
    // fills the whole height.
    if (m_style == UITableViewCellStyle::Subtitle && m_detailLabel && !m_detailLabel->text().empty()) {
        if (m_textLabel) m_textLabel->setFrame({x, c.height() / 2 - 20, width, 20});
        m_detailLabel->setFrame({x, c.height() / 2, width, 16});
    } else if (m_style == UITableViewCellStyle::Value1 && m_detailLabel) {
        if (m_textLabel) m_textLabel->setFrame({x, 0, width / 2, c.height()});
        m_detailLabel->setFrame({x + width / 2, 0, width / 2, c.height()});
    } else if (m_textLabel) {
        m_textLabel->setFrame({x, 0, width, c.height()});
    }
}

void UITableViewCell::drawContent(CGContext& ctx) {
    const CGRect b = bounds();
    if ((m_selected || m_highlighted) && m_selectionStyle != UITableViewCellSelectionStyle::None) {
        // A selected background view replaces the default gray fill; nothing is painted behind it
        // here.
        if (!m_selectedBackgroundView) {
            ctx.setFillColor(UIColor::colorWithWhite(0.85, 1).get());
            ctx.fillRect(b);
        }
    }
    // The separator is a half-point line at the bottom, drawn only while a table is attached. The
    // inset shortens it at both ends, and the default color is used when the table has none.
    if (m_table && m_table->m_separatorStyle == UITableViewCellSeparatorStyle::SingleLine) {
        const UIColorPtr c = m_table->m_separatorColor ? m_table->m_separatorColor : UIColor::colorWithWhite(0.78, 1);
        ctx.setFillColor(c.get());
        ctx.fillRect({m_separatorInset.left, b.height() - 0.5, b.width() - m_separatorInset.left - m_separatorInset.right, 0.5});
    }
    if (m_accessoryType == UITableViewCellAccessoryType::DisclosureIndicator) {
        ctx.setStrokeColor(UIColor::colorWithWhite(0.78, 1).get());
        ctx.setLineWidth(2);
        ctx.beginPath();
        ctx.moveTo(b.maxX() - 20, b.midY() - 6);
        ctx.lineTo(b.maxX() - 14, b.midY());
        ctx.lineTo(b.maxX() - 20, b.midY() + 6);
        ctx.strokePath();
    } else if (m_accessoryType == UITableViewCellAccessoryType::Checkmark) {
        ctx.setStrokeColor(tintColor().get());
        ctx.setLineWidth(2);
        ctx.beginPath();
        ctx.moveTo(b.maxX() - 26, b.midY());
        ctx.lineTo(b.maxX() - 21, b.midY() + 5);
        ctx.lineTo(b.maxX() - 12, b.midY() - 6);
        ctx.strokePath();
    }
}

void UITableViewCell::touchesBegan(const UITouchList&, UIEvent*) {
    // Touches only report to the table, which decides about highlighting; without a table they do
    // nothing.
    if (m_table) m_table->cellHighlighted(*this, true);
}
void UITableViewCell::touchesMoved(const UITouchList&, UIEvent*) {}
void UITableViewCell::touchesEnded(const UITouchList&, UIEvent*) {
    if (!m_table) return;
    // The highlight is cleared before the tap, so the selection state is what remains.
    m_table->cellHighlighted(*this, false);
    m_table->cellTapped(*this);
}
void UITableViewCell::touchesCancelled(const UITouchList&, UIEvent*) {
    if (m_table) m_table->cellHighlighted(*this, false);
}

// ----- table -----

UITableView::UITableView() {
    // A table bounces vertically even when its content is shorter than the view.
    alwaysBounceVertical = true;
    setBackgroundColor(UIColor::whiteColor());
}

UITableView::UITableView(const CGRect& frame, UITableViewStyle style) : UITableView() {
    m_style = style;
    // Grouped tables get a grouped background and taller default section headers and footers.
    if (style == UITableViewStyle::Grouped) {
        setBackgroundColor(UIColor::groupTableViewBackgroundColor());
        sectionHeaderHeight = 28;
        sectionFooterHeight = 10;
    }
    setFrame(frame);
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    if (style == m_separatorStyle) return;
    m_separatorStyle = style;
    // Each cell draws its own separator, so the visible cells redraw.
    for (auto& [path, cell] : m_visible) cell->setNeedsDisplay();
}

void UITableView::setSeparatorColor(UIColorPtr color) {
    if (sameColor(color, m_separatorColor)) return;
    m_separatorColor = std::move(color);
    for (auto& [path, cell] : m_visible) cell->setNeedsDisplay();
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view) {
    replaceLaidOutView(m_backgroundView, std::move(view));
}

UITableView::~UITableView() {
    // Cells kept elsewhere must not reach back into a table that is gone.
    for (auto& [p, c] : m_visible) c->m_table = nullptr;
    for (auto& [id, cells] : m_pool)
        for (auto& c : cells) c->m_table = nullptr;
}

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& d) {
    dataSource = d;
    // The data source is not asked anything now; the next layout pass recomputes the geometry.
    m_needsReload = true;
    setNeedsLayout();
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& d) {
    tableDelegate = d;
    // The same object also serves as the scroll view's delegate.
    UIScrollView::setDelegate(d);
    m_needsReload = true;
    setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
    // The old header leaves the view. Row tops start below the header, so the geometry is marked
    // for recomputation.
    if (m_headerView) m_headerView->removeFromSuperview();
    m_headerView = std::move(view);
    if (m_headerView) addSubview(m_headerView);
    m_needsReload = true;
    setNeedsLayout();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    if (m_footerView) m_footerView->removeFromSuperview();
    m_footerView = std::move(view);
    if (m_footerView) addSubview(m_footerView);
    m_needsReload = true;
    setNeedsLayout();
}

void UITableView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    m_factories[identifier] = std::move(factory);
}

void UITableView::registerClass(const Class& cls, const std::string& identifier) {
    const Class* c = &cls;
    // The class is captured by address and must outlive the table's use of this factory. A created
    // object that is not a cell gives null.
    registerCellFactory(identifier, [c, identifier]() -> UITableViewCellPtr {
        // Each call creates a new object; it is tagged with the identifier so that, once recycled,
        // it goes back into this pool.
        auto cell = std::dynamic_pointer_cast<UITableViewCell>(c->create());
        if (cell) cell->setReuseIdentifier(identifier);
        return cell;
    });
}

void UITableView::registerNib(const std::string& interfaceFile, const std::string& identifier) {
    registerCellFactory(identifier, [interfaceFile, identifier]() -> UITableViewCellPtr {
        auto cell = std::dynamic_pointer_cast<UITableViewCell>(loadViewWithOwnOutlets(interfaceFile));
        if (cell) cell->setReuseIdentifier(identifier);
        return cell;
    });
}

// The pool comes first, taking the most recently recycled cell and preparing it for reuse; then a
// registered factory; null if neither exists.
UITableViewCellPtr UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = m_pool.find(identifier);
    if (it != m_pool.end() && !it->second.empty()) {
        auto cell = std::move(it->second.back());
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    if (auto f = m_factories.find(identifier); f != m_factories.end()) return f->second();
    return nullptr;
}

// Never returns null: it falls back to a new Default-style cell with this identifier.
UITableViewCellPtr UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier, NSIndexPath) {
    auto cell = dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, identifier);
    return cell;
}

std::size_t UITableView::pooledCellCount() const {
    std::size_t n = 0;
    for (auto& [id, cells] : m_pool) n += cells.size();
    return n;
}

void UITableView::recycle(NSIndexPath, const UITableViewCellPtr& cell) {
    cell->removeFromSuperview();
    // Clears any highlight, so a reused cell does not show an old touch. A cell with no identifier
    // is dropped instead of pooled.
    cell->m_highlighted = false;
    if (!cell->reuseIdentifier().empty()) m_pool[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::reloadData() {
    // As on the phone, a reload forgets the selected row: the rows it brings may be others.
    m_hasSelection = false;
    rebuildRows();
}

void UITableView::rebuildRows() {
    // Every visible cell goes back to the pool and the geometry is recomputed at once; new cells
    // are created on the next layout pass.
    for (auto& [path, cell] : m_visible) recycle(path, cell);
    m_visible.clear();
    computeGeometry();
    m_needsReload = false;
    setNeedsLayout();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
    // Only a reloaded row loses its selection.
    if (m_hasSelection && std::find(paths.begin(), paths.end(), m_selected) != paths.end()) m_hasSelection = false;
    // Every visible row is still rebuilt; the path list only decides whether the selection
    // survives.
    rebuildRows();
}
void UITableView::reloadSections() { reloadData(); }

NSInteger UITableView::numberOfRowsInSection(NSInteger section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    // rowTops holds one extra entry, the section bottom, hence the minus one.
    return static_cast<NSInteger>(m_sections[section].rowTops.size()) - 1;
}

std::shared_ptr<UIView> UITableView::headerViewFor(NSInteger section, bool footer) {
    // The section must be a valid index. A header view from the delegate is used as is; otherwise
    // a title view is built once and cached in the same slot, and no title gives null.
    SectionGeometry& s = m_sections[section];
    std::shared_ptr<UIView>& slot = footer ? s.footer : s.header;
    if (slot) return slot;
    const std::string& title = footer ? s.footerTitle : s.headerTitle;
    if (title.empty()) return nullptr;
    auto view = std::make_shared<UIView>();
    // Grouped tables leave title views transparent.
    view->setBackgroundColor(m_style == UITableViewStyle::Plain ? UIColor::colorWithWhite(0.97, 1) : nullptr);
    auto label = std::make_shared<UILabel>();
    label->setText(title);
    label->setFont(UIFont::boldSystemFontOfSize(footer ? 13 : 14));
    label->setTextColor(UIColor::darkGrayColor());
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->addSubview(label);
    // The header label is kept so layoutVisible can inset it; footer labels just follow their
    // view's size.
    if (!footer) s.headerTitleLabel = label;
    slot = view;
    return view;
}

void UITableView::computeGeometry() {
    auto ds = dataSource.lock();
    auto dl = tableDelegate.lock();
    // Headers shown from the old geometry are removed first, since the section list that holds
    // them is about to be cleared.
    for (auto& h : m_visibleHeaders) h->removeFromSuperview();
    m_visibleHeaders.clear();
    m_sections.clear();
    // The first section starts below the table header view.
    m_headerHeight = m_headerView ? m_headerView->bounds().height() : 0;
    CGFloat y = m_headerHeight;
    // Without a data source, or with a negative count, the table has no sections.
    const NSInteger count = ds ? std::max<NSInteger>(0, ds->numberOfSectionsInTableView(*this)) : 0;
    m_sections.resize(static_cast<std::size_t>(count));
    for (NSInteger s = 0; s < count; ++s) {
        SectionGeometry& g = m_sections[static_cast<std::size_t>(s)];
        g.top = y;
        g.headerTitle = ds->titleForHeaderInSection(*this, s);
        g.footerTitle = ds->titleForFooterInSection(*this, s);
        if (dl) {
            g.header = dl->viewForHeaderInSection(*this, s);
            g.footer = dl->viewForFooterInSection(*this, s);
        }
        // A negative height, or no delegate, means the default: sectionHeaderHeight when there is
        // a header view or title, otherwise 10 for grouped and 0 for plain.
        CGFloat h = dl ? dl->heightForHeaderInSection(*this, s) : -1;
        if (h < 0) h = (g.header || !g.headerTitle.empty()) ? sectionHeaderHeight : (m_style == UITableViewStyle::Grouped ? 10 : 0);
        g.headerHeight = h;
        const NSInteger rows = std::max<NSInteger>(0, ds->numberOfRowsInSection(*this, s));
        g.rowTops.resize(static_cast<std::size_t>(rows) + 1);
        CGFloat ry = y + h;
        for (NSInteger r = 0; r < rows; ++r) {
            g.rowTops[static_cast<std::size_t>(r)] = ry;
            // Negative row heights fall back to rowHeight. A section at 0 with a 28 header and two
            // rows of 44 gives rowTops {28, 72, 116}.
            CGFloat rh = dl ? dl->heightForRowAtIndexPath(*this, {s, r}) : -1;
            if (rh < 0) rh = rowHeight;
            // A zero height gives an empty row, which layoutVisible never creates a cell for.
            ry += std::max<CGFloat>(0, rh);
        }
        g.rowTops[static_cast<std::size_t>(rows)] = ry;
        CGFloat f = dl ? dl->heightForFooterInSection(*this, s) : -1;
        if (f < 0) f = (g.footer || !g.footerTitle.empty()) ? sectionFooterHeight : (m_style == UITableViewStyle::Grouped ? 10 : 0);
        g.footerHeight = f;
        // The next section starts after this one's footer.
        y = ry + f;
    }
    const CGFloat footer = m_footerView ? m_footerView->bounds().height() : 0;
    // The content is as wide as the table and ends below the footer view.
    setContentSize({bounds().width(), y + footer});
}

void UITableView::layoutSubviews() {
    // The same work as rebuildRows, but the selection is kept and no further layout is requested
    // while already in layout.
    if (m_needsReload) {
        for (auto& [path, cell] : m_visible) recycle(path, cell);
        m_visible.clear();
        computeGeometry();
        m_needsReload = false;
    }
    layoutVisible();
}

void UITableView::layoutVisible() {
    auto ds = dataSource.lock();
    auto dl = tableDelegate.lock();
    const CGRect view = bounds();
    const CGFloat width = view.width();
    const CGFloat minY = view.minY(), maxY = view.maxY();
    // Rows are as wide as the table: a table resized since its reload must not scroll sideways.
    if (contentSize().width != width) setContentSize({width, contentSize().height});

    // The header view keeps the height it had when the geometry was last computed.
    if (m_headerView) m_headerView->setFrame({0, 0, width, m_headerHeight});
    if (m_footerView) {
        // The footer view sits below the last section, or below the header view when there are no
        // sections.
        const CGFloat top = m_sections.empty() ? m_headerHeight : m_sections.back().bottom();
        m_footerView->setFrame({0, top, width, m_footerView->bounds().height()});
    }
    if (m_backgroundView) {
        if (m_backgroundView->superview() != this) insertSubview(m_backgroundView, 0);
        m_backgroundView->setFrame(view);
    }

    // Which rows are in view: binary search for the first section and row, then walk on.
    std::vector<NSIndexPath> needed;
    std::vector<NSInteger> shownSections;
    // Sections are in ascending order, so upper_bound finds the first section whose bottom lies
    // below the top of the view.
    auto first = std::upper_bound(m_sections.begin(), m_sections.end(), minY,
                                  [](CGFloat y, const SectionGeometry& g) { return y < g.bottom(); });
    for (auto it = first; it != m_sections.end() && it->top < maxY; ++it) {
        const NSInteger s = static_cast<NSInteger>(it - m_sections.begin());
        shownSections.push_back(s);
        const auto& tops = it->rowTops;
        const std::size_t rows = tops.size() - 1;
        // The first row shown is the last one starting at or above minY: with tops {28, 72, 116}
        // and minY 50, upper_bound finds 72 at index 1, so row 0.
        auto r = std::upper_bound(tops.begin(), tops.begin() + static_cast<std::ptrdiff_t>(rows), minY);
        std::size_t row = r == tops.begin() ? 0 : static_cast<std::size_t>(r - tops.begin()) - 1;
        // Rows ending exactly at minY and zero-height rows are left out.
        for (; row < rows && tops[row] < maxY; ++row)
            if (tops[row + 1] > minY && tops[row + 1] > tops[row]) needed.push_back({s, static_cast<NSInteger>(row)});
    }

    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // Cells whose rows are no longer needed go back to the pool.
        if (!std::binary_search(needed.begin(), needed.end(), it->first)) {
            recycle(it->first, it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& path : needed) {
        const auto& tops = m_sections[static_cast<std::size_t>(path.section)].rowTops;
        const CGRect frame{0, tops[static_cast<std::size_t>(path.row)], width,
                           tops[static_cast<std::size_t>(path.row) + 1] - tops[static_cast<std::size_t>(path.row)]};
        auto found = m_visible.find(path);
        if (found != m_visible.end()) {
            // A row already shown keeps its cell and only gets a new frame.
            found->second->setFrame(frame);
            continue;
        }
        UITableViewCellPtr cell = ds ? ds->cellForRowAtIndexPath(*this, path) : nullptr;
        // A data source that answers no cell gets an empty one rather than a crash.
        if (!cell) cell = std::make_shared<UITableViewCell>();
        // The back pointer lets the cell send touches to this table.
        cell->m_table = this;
        cell->setFrame(frame);
        // Selection comes from the table, because a pooled cell may still carry an old selected
        // state.
        cell->setSelected(m_hasSelection && m_selected == path);
        // Cells go just above the background view and below the other subviews, so headers stay on
        // top.
        insertSubview(cell, m_backgroundView ? 1 : 0);
        m_visible.emplace(path, cell);
        // The delegate sees each cell only after it has its frame and is in the view.
        if (dl) dl->willDisplayCell(*this, *cell, path);
    }

    // Headers and footers that stay in view stay where they are: taking one out and putting it
    // back would ask for another layout pass, and so on at every frame.
    std::vector<std::shared_ptr<UIView>> shownHeaders;
    auto show = [&](const std::shared_ptr<UIView>& v) {
        // A header already in this view is not added again, which avoids another layout request.
        if (v->superview() != this) addSubview(v);
        shownHeaders.push_back(v);
    };
    for (NSInteger s : shownSections) {
        const SectionGeometry& g = m_sections[static_cast<std::size_t>(s)];
        if (g.headerHeight > 0)
            if (auto h = headerViewFor(s, false)) {
                // Plain tables keep the header of the section at the top pinned to the top
                // edge until the section's last row pushes it away.
                CGFloat y = g.top;
                if (m_style == UITableViewStyle::Plain)
                    y = std::max(g.top, std::min(minY + contentInset().top, g.rowTops.back() - g.headerHeight));
                h->setFrame({0, y, width, g.headerHeight});
                // Title labels get a 15-point inset on each side.
                if (g.headerTitleLabel) g.headerTitleLabel->setFrame({15, 0, width - 30, g.headerHeight});
                show(h);
            }
        if (g.footerHeight > 0)
            if (auto f = headerViewFor(s, true)) {
                f->setFrame({0, g.rowTops.back(), width, g.footerHeight});
                show(f);
            }
    }
    // Headers that left view are removed unless they have already moved to another superview.
    for (const auto& h : m_visibleHeaders)
        if (std::find(shownHeaders.begin(), shownHeaders.end(), h) == shownHeaders.end() && h->superview() == this)
            h->removeFromSuperview();
    m_visibleHeaders = std::move(shownHeaders);
}

UITableViewCellPtr UITableView::cellForRowAtIndexPath(NSIndexPath path) const {
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<UITableViewCellPtr> UITableView::visibleCells() const {
    std::vector<UITableViewCellPtr> out;
    for (auto& [p, c] : m_visible) out.push_back(c);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
    std::vector<NSIndexPath> out;
    for (auto& [p, c] : m_visible) out.push_back(p);
    return out;
}

bool UITableView::indexPathForCell(const UITableViewCell* cell, NSIndexPath* out) const {
    // A linear scan over the visible cells; a pooled or unknown cell gives false.
    for (auto& [p, c] : m_visible)
        if (c.get() == cell) {
            if (out) *out = p;
            return true;
        }
    return false;
}

bool UITableView::indexPathForRowAtPoint(CGPoint p, NSIndexPath* out) const {
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        const auto& tops = m_sections[s].rowTops;
        // Points in a header or footer match no row: front is the first row's top, and back is the
        // section bottom above its footer.
        if (p.y < tops.front() || p.y >= tops.back()) continue;
        auto r = std::upper_bound(tops.begin(), tops.end(), p.y);
        // One less than the upper_bound index is the row: with tops {28, 72, 116}, y 80 finds
        // index 2, so row 1.
        if (out) *out = {static_cast<NSInteger>(s), static_cast<NSInteger>(r - tops.begin()) - 1};
        return true;
    }
    return false;
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath path) const {
    // Invalid paths give an empty rect, which scrollToRowAtIndexPath treats as nothing to scroll
    // to.
    if (path.section < 0 || path.section >= numberOfSections() || path.row < 0 ||
        path.row >= numberOfRowsInSection(path.section))
        return {};
    const auto& tops = m_sections[static_cast<std::size_t>(path.section)].rowTops;
    return {0, tops[static_cast<std::size_t>(path.row)], bounds().width(),
            tops[static_cast<std::size_t>(path.row) + 1] - tops[static_cast<std::size_t>(path.row)]};
}

CGRect UITableView::rectForHeaderInSection(NSInteger section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    const auto& g = m_sections[static_cast<std::size_t>(section)];
    return {0, g.top, bounds().width(), g.headerHeight};
}

void UITableView::scrollToRowAtIndexPath(NSIndexPath path, UITableViewScrollPosition position, bool animated) {
    // A pending reload is applied first, so the rect matches the current data.
    if (m_needsReload) layoutIfNeeded();
    const CGRect r = rectForRowAtIndexPath(path);
    if (r.isEmpty()) return;
    CGPoint o = contentOffset();
    switch (position) {
        case UITableViewScrollPosition::Top: o.y = r.minY(); break;
        // Middle centers the row: a row at 200 to 244 in a 400-high view gives an offset of 22.
        case UITableViewScrollPosition::Middle: o.y = r.midY() - bounds().height() / 2; break;
        case UITableViewScrollPosition::Bottom: o.y = r.maxY() - bounds().height(); break;
        case UITableViewScrollPosition::None: scrollRectToVisible(r, animated); return;
    }
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    // The offset is kept within the scrollable range, so a row near either end may not reach the
    // requested position.
    o.y = std::clamp(o.y, lo.y, hi.y);
    setContentOffset(o, animated);
}

bool UITableView::indexPathForSelectedRow(NSIndexPath* out) const {
    if (m_hasSelection && out) *out = m_selected;
    return m_hasSelection;
}

void UITableView::selectRowAtIndexPath(NSIndexPath path, bool animated, UITableViewScrollPosition position) {
    if (m_hasSelection)
        if (auto old = cellForRowAtIndexPath(m_selected)) old->setSelected(false);
    m_hasSelection = true;
    m_selected = path;
    // A row that is not visible gets its selected state from the table when layout creates its
    // cell.
    if (auto c = cellForRowAtIndexPath(path)) c->setSelected(true, animated);
    if (position != UITableViewScrollPosition::None) scrollToRowAtIndexPath(path, position, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath path, bool animated) {
    // Only the current selection can be cleared; any other path is ignored.
    if (!m_hasSelection || !(m_selected == path)) return;
    m_hasSelection = false;
    if (auto c = cellForRowAtIndexPath(path)) c->setSelected(false, animated);
}

void UITableView::cellHighlighted(UITableViewCell& cell, bool on) {
    // Highlighting is refused when selection is off or the cell's style is None; removing a
    // highlight never consults the delegate.
    if (!allowsSelection || cell.m_selectionStyle == UITableViewCellSelectionStyle::None) return;
    NSIndexPath path;
    if (!indexPathForCell(&cell, &path)) return;
    if (on)
        if (auto d = tableDelegate.lock(); d && !d->shouldHighlightRowAtIndexPath(*this, path)) return;
    cell.setHighlighted(on);
}

void UITableView::cellTapped(UITableViewCell& cell) {
    if (!allowsSelection) return;
    NSIndexPath path;
    if (!indexPathForCell(&cell, &path)) return;
    // Keeps the table alive while the delegate callbacks below run.
    auto keep = std::static_pointer_cast<UITableView>(shared_from_this());
    auto d = tableDelegate.lock();
    // The old row's deselect callback comes before the new selection. Tapping the selected row
    // again selects it again and repeats didSelect.
    if (m_hasSelection && !(m_selected == path)) {
        const NSIndexPath old = m_selected;
        deselectRowAtIndexPath(old, false);
        if (d) d->didDeselectRowAtIndexPath(*this, old);
    }
    selectRowAtIndexPath(path, false, UITableViewScrollPosition::None);
    if (d) d->didSelectRowAtIndexPath(*this, path);
}

}  // namespace pf
