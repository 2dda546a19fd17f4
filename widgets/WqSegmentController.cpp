/*
 * Runs a page controller with a horizontal strip of titles above a paging collection view, one
 * title and one page for each child view controller. Its views are built on demand and held
 * weakly: the content view holds the strip, which carries the underline, and the pages, and each
 * getter makes its view again when the held one is gone. On first appearance the controller sizes
 * and builds the titles. A tap on a title or the end of a swipe selects it: the labels are
 * recoloured, the strip is centred, the title effects react and a notification carrying the child
 * is posted. refreshDisplay rebuilds the text titles after the children change.
 */
#include "widgets/WqSegmentController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "widgets/WqSegmentController+TitleEffects.h"

namespace vk {

// ----- WqDisplayTitleLabel -----

void WqDisplayTitleLabel::declareClass(pf::ClassBuilder<WqDisplayTitleLabel>&) {}

// Selection works through a tap recogniser on the label, so labels must accept touches.
WqDisplayTitleLabel::WqDisplayTitleLabel() {
    setTextAlignment(pf::NSTextAlignment::Center);
    setUserInteractionEnabled(true);
}

// progress is the fraction of the width to paint in fillColor; a redraw is requested so the new
// value shows.
void WqDisplayTitleLabel::setProgress(pf::CGFloat progress) {
    m_progress = progress;
    setNeedsDisplay();
}

void WqDisplayTitleLabel::drawContent(pf::CGContext& context) {
    pf::UILabel::drawContent(context);
    // Nothing is painted at progress 0 or below, or without a fill colour.
    if (m_progress <= 0 || !fillColor) return;
    context.saveGState();
    // SourceIn paints the fill only where the label has already drawn, so progress 0.5 on an
    // 80-wide label recolours what lies in the first 40 points.
    context.setBlendMode(pf::CGBlendMode::SourceIn);
    context.setFillColor(fillColor.get());
    context.fillRect({0, 0, bounds().size.width * m_progress, bounds().size.height});
    context.restoreGState();
}

// ----- WqFlowLayout -----

void WqFlowLayout::declareClass(pf::ClassBuilder<WqFlowLayout>&) {}

void WqFlowLayout::prepareLayout(pf::UICollectionView& view) {
    // Set before the flow layout places the items, so the pages take the new size at once.
    minimumInteritemSpacing = 0;
    minimumLineSpacing = 0;
    // Each item is one page the size of the collection view; a zero height, before layout, keeps
    // the previous size.
    if (view.bounds().size.height != 0) itemSize = view.bounds().size;
    scrollDirection = pf::UICollectionViewScrollDirection::Horizontal;
    pf::UICollectionViewFlowLayout::prepareLayout(view);
}

// ----- WqSegmentController -----

void WqSegmentController::declareClass(pf::ClassBuilder<WqSegmentController>& c) {
    // Both properties are exposed to the runtime so interface files can set them; writes go
    // through the setters and their side effects.
    c.property("selectIndex", "NSInteger", [](const WqSegmentController& s) { return pf::Value(s.m_selectIndex); },
               [](WqSegmentController& s, const pf::Value& v) { s.setSelectIndex(v.integerValue()); });
    c.property("isfullScreen", "BOOL", [](const WqSegmentController& s) { return pf::Value(s.m_isfullScreen); },
               [](WqSegmentController& s, const pf::Value& v) { s.setIsfullScreen(v.boolValue()); });
}

// The controller places its scroll views itself, so automatic inset adjustment is turned off.
WqSegmentController::WqSegmentController() { automaticallyAdjustsScrollViewInsets = false; }

WqSegmentController::~WqSegmentController() = default;

pf::CGFloat WqSegmentController::screenWidth() { return pf::UIScreen::mainScreen()->bounds().size.width; }
pf::CGFloat WqSegmentController::screenHeight() { return pf::UIScreen::mainScreen()->bounds().size.height; }

// Used where callbacks must keep the controller alive or hold it weakly.
std::shared_ptr<WqSegmentController> WqSegmentController::strongSelf() { return self<WqSegmentController>(); }

// A style-0 gradient overwrites the stored colour with its start colour on every read; without a
// colour the default is black.
pf::UIColorPtr WqSegmentController::norColor() {
    if (auto* effects = titleEffectsIfSetUp(*this))
        if (auto start = effects->gradientNorColor()) m_norColor = std::move(start);
    if (!m_norColor) m_norColor = pf::UIColor::blackColor();
    return m_norColor;
}

// The same for the selected colour: the gradient's end colour wins, and the default is red.
pf::UIColorPtr WqSegmentController::selColor() {
    if (auto* effects = titleEffectsIfSetUp(*this))
        if (auto end = effects->gradientSelColor()) m_selColor = std::move(end);
    if (!m_selColor) m_selColor = pf::UIColor::redColor();
    return m_selColor;
}

pf::UIFontPtr WqSegmentController::titleFont() {
    // Without a font set, the system font at size 15 is used; setting a null font brings it back
    // at the next read.
    if (!m_titleFont) m_titleFont = pf::UIFont::systemFontOfSize(15);
    return m_titleFont;
}

// Made again and added to the view when the held one is gone.
pf::UIView* WqSegmentController::contentView() {
    if (auto v = m_contentView.lock()) return v.get();
    auto v = pf::make<pf::UIView>();
    view()->addSubview(v);
    m_contentView = v;
    return v.get();
}

pf::UIScrollView* WqSegmentController::titleScrollView() {
    if (auto v = m_titleScrollView.lock()) return v.get();
    auto strip = pf::make<pf::UIScrollView>();
    // The stored strip colour is used, else white at 0.7 alpha; later colour changes go through
    // setTitleScrollViewColor.
    strip->setBackgroundColor(m_titleScrollViewColor ? m_titleScrollViewColor
                                                     : pf::UIColor::colorWithWhite(1, 0.7));
    contentView()->addSubview(strip);
    m_titleScrollView = strip;
    // The underline of the title effects lives in the strip with a zero frame while it is off.
    auto underLine = pf::make<pf::UIView>();
    strip->addSubview(underLine);
    m_underLine = underLine;
    return strip.get();
}

pf::UIView* WqSegmentController::underLineView() {
    // Called for its side effect: the line exists only once the strip does.
    titleScrollView();
    return m_underLine.lock().get();
}

pf::UICollectionView* WqSegmentController::contentScrollView() {
    if (auto v = m_contentScrollView.lock()) return v.get();
    // Paging with no bounce keeps each page exactly one screen width, which
    // scrollViewDidEndDecelerating relies on.
    auto pages = pf::make<pf::UICollectionView>(pf::CGRect{}, pf::make<WqFlowLayout>());
    pages->pagingEnabled = true;
    pages->showsHorizontalScrollIndicator = false;
    pages->bounces = false;
    auto me = strongSelf();
    // These aliasing pointers share ownership with the controller itself as data source and
    // delegate.
    pages->setDataSource(std::shared_ptr<pf::UICollectionViewDataSource>(me, me.get()));
    pages->setDelegate(std::shared_ptr<pf::UICollectionViewDelegate>(me, me.get()));
    // Inserted below the strip so the titles stay visible over full-screen pages.
    contentView()->insertSubviewBelow(pages, titleScrollView());
    m_contentScrollView = pages;
    return pages.get();
}

void WqSegmentController::setIsfullScreen(bool full) {
    m_isfullScreen = full;
    // The content view is made screen-sized whichever way the flag goes; the strip and pages
    // follow at the next layout.
    contentView()->setFrame({0, 0, screenWidth(), screenHeight()});
}

void WqSegmentController::setTitleScrollViewColor(pf::UIColorPtr color) {
    m_titleScrollViewColor = std::move(color);
    titleScrollView()->setBackgroundColor(m_titleScrollViewColor);
}

void WqSegmentController::setSelectIndex(pf::NSInteger index) {
    m_selectIndex = index;
    // Before the titles exist only the index is stored; setUpAllTitle selects it while building.
    if (m_titleLabels.empty()) return;
    // An index outside the titles selects nothing (it would address a title that is not there).
    if (index < 0 || index >= static_cast<pf::NSInteger>(m_titleLabels.size())) return;
    // Selection goes through the title's tap handler, so a chosen index scrolls, posts
    // notifications and updates effects just as a tap does.
    selectIndexByTap(index);
}

void WqSegmentController::setUpContentViewFrame(const std::function<void(pf::UIView&)>& block) {
    if (!block) return;
    block(*contentView());
}

void WqSegmentController::setUp() {
    if (auto* effects = titleEffectsIfSetUp(*this)) effects->setUp();
}

const std::vector<std::shared_ptr<pf::UIView>>* WqSegmentController::customTitleViews() {
    auto* effects = titleEffectsIfSetUp(*this);
    // Null when no custom views were given, so callers fall back to the text labels.
    return effects && !effects->titleViews.empty() ? &effects->titleViews : nullptr;
}

std::size_t WqSegmentController::titleCount() {
    if (const auto* views = customTitleViews()) return views->size();
    return m_titleLabels.size();
}

pf::UIView* WqSegmentController::titleAt(std::size_t index) {
    if (const auto* views = customTitleViews()) return index < views->size() ? (*views)[index].get() : nullptr;
    return index < m_titleLabels.size() ? m_titleLabels[index].get() : nullptr;
}

void WqSegmentController::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    // The setup runs once, on the first appearance; later appearances only call the base.
    if (m_isInitial) return;
    m_isInitial = true;
    auto* pages = contentScrollView();
    // This reuse identifier must match the one dequeued in cellForItemAtIndexPath.
    pages->registerClass<pf::UICollectionViewCell>("cell");
    pages->setBackgroundColor(view()->backgroundColor());
    // The effects settle their defaults before the labels read the colours.
    setUp();
    // With no children nothing is built; refreshDisplay builds the titles later.
    if (!childViewControllers().empty()) {
        setUpTitleWidth();
        setUpAllTitle();
    }
}

void WqSegmentController::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    const pf::CGFloat W = screenWidth(), H = screenHeight();
    // Without a navigation controller the content starts below the status bar.
    const pf::CGFloat statusH =
        navigationController() ? 0 : pf::UIApplication::sharedApplication()->statusBarFrame().size.height;
    auto* content = contentView();
    if (content->frame().size.height == 0) {
        // Nobody placed the pages: they end where this screen's view ends, which a tab bar or
        // a navigation bar may keep above the screen's bottom, and follow the view's height.
        content->setFrame({0, statusH, W, std::max<pf::CGFloat>(0, view()->bounds().height() - statusH)});
        content->setAutoresizingMask(pf::UIViewAutoresizingFlexibleHeight);
    }
    auto* strip = titleScrollView();
    // A strip height of 0 means 44 points.
    const pf::CGFloat stripH = titleHeight != 0 ? titleHeight : 44;
    // In full screen the pages cover the whole screen, under a strip placed below the status bar;
    // otherwise the pages begin under the strip.
    strip->setFrame({0, m_isfullScreen ? statusH : 0, W, stripH});
    auto* pages = contentScrollView();
    if (m_isfullScreen) {
        pages->setFrame({0, 0, W, H});
    } else {
        const pf::CGFloat b = strip->frame().maxY();
        // For example, a content height of 600 and a strip ending at 44 give pages 556 high.
        pages->setFrame({0, b, W, content->frame().size.height - b});
    }
}

pf::CGFloat WqSegmentController::measureTitle(const std::string& title) {
    return pf::measureText(title, *titleFont(), 0).width;
}

// Chooses title widths and margin. Titles wider than the screen in total scroll with a margin.
// Titles that fit are spread in equal cells, unless a margin was set or the gaps would be under 10
// points.
void WqSegmentController::setUpTitleWidth() {
    const pf::CGFloat W = screenWidth();
    const auto& children = childViewControllers();
    const auto n = static_cast<pf::CGFloat>(children.size());
    m_titleWidths.clear();
    pf::CGFloat total = 0;
    const bool custom = customTitleViews() != nullptr;
    for (const auto& child : children) {
        // Custom title views all take the given width; text titles are measured. Titles are
        // texts: a title the server left empty is measured as the empty text. A child nobody
        // gave a title is the caller's mistake and is refused at once.
        if (!custom && !child->hasTitle()) throw WqSegmentControllerException(WqSegmentControllerException::kUntitledChild);
        pf::CGFloat w = custom ? titleWidth : measureTitle(child->title());
        // A fixed titleWidth overrides each measured width.
        if (titleWidth != 0) w = titleWidth;
        m_titleWidths.push_back(w);
        total += w;
    }
    auto* strip = titleScrollView();
    auto setRightInset = [&](pf::CGFloat right) {
        pf::UIEdgeInsets inset = strip->contentInset();
        inset.right = right;
        strip->setContentInset(inset);
    };
    auto equalWidths = [&] {
        titleMargin = 0;
        titleWidth = W / n;
        m_titleWidths.assign(children.size(), W / n);
    };
    // Overflow: with a total of 400 on a 320 screen the measured widths stay, the margin becomes
    // 10 (0 with a fixed width), and a right inset of one margin follows the last title.
    if (total > W) {
        if (titleMargin == 0) titleMargin = titleWidth != 0 ? 0 : 10;
        strip->setContentInset({0, 0, 0, titleMargin});
        return;
    }
    if (titleWidth != 0) {
        // An underline tied to the fixed title width follows the new equal width.
        if (underLineW == titleWidth) underLineW = W / n;
        equalWidths();
        return;
    }
    // A margin set by the caller, with titles that fit, keeps the measured widths and only pads
    // the right.
    if (titleMargin != 0) {
        setRightInset(titleMargin);
        return;
    }
    // gap is the free space split into n + 1 parts. With W 320, a total of 200 and 3 titles the
    // gap is 30, so the titles become equal cells 106.67 wide. A total of 290 gives 7.5, so the
    // measured widths stay with margin 10.
    const pf::CGFloat gap = (W - total) / (n + 1);
    if (gap < 10) {
        titleMargin = 10;
        setRightInset(10);
    } else {
        if (underLineW == 0) underLineW = W / n;
        equalWidths();
        setRightInset(0);
    }
}

std::shared_ptr<pf::UIGestureRecognizer> WqSegmentController::attachTitleTap(pf::UIView& view) {
    // The action holds the controller weakly, so a title's recogniser does not keep the controller
    // alive.
    std::weak_ptr<WqSegmentController> weak = strongSelf();
    auto tap = pf::make<pf::UITapGestureRecognizer>();
    tap->addAction([weak](pf::UIGestureRecognizer& g) {
        if (auto me = weak.lock()) me->titleViewClick(g);
    });
    view.addGestureRecognizer(tap);
    return tap;
}

void WqSegmentController::setUpAllTitle() {
    if (auto* effects = titleEffectsIfSetUp(*this)) {
        // The effects' views come into being with the first build.
        effects->underLine(*this);
        effects->coverView(*this);
    }
    if (const auto* views = customTitleViews()) {
        setUpAllTitleViews(*views);
        return;
    }
    auto* strip = titleScrollView();
    const auto& children = childViewControllers();
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto label = pf::make<WqDisplayTitleLabel>();
        label->setTag(static_cast<pf::NSInteger>(i));
        label->setTextColor(norColor());
        label->setFont(titleFont());
        label->setText(children[i]->title());
        // Widths come from setUpTitleWidth; a missing entry gives a zero-wide label.
        const pf::CGFloat w = i < m_titleWidths.size() ? static_cast<float>(m_titleWidths[i]) : 0;
        // Each label starts one margin after the previous label's right edge: margin 10 and widths
        // 50 and 60 give x = 10 and 70.
        const pf::CGFloat x = titleMargin + (m_titleLabels.empty() ? 0 : m_titleLabels.back()->frame().maxX());
        label->setFrame({x, 0, w, titleHeight});
        attachTitleTap(*label);
        m_titleLabels.push_back(label);
        // Labels go below the underline so the line draws over them.
        if (auto underLine = m_underLine.lock()) strip->insertSubviewBelow(label, underLine.get());
        else strip->addSubview(label);
        // The stored selection is applied as soon as its label exists; labels built later start
        // unselected anyway.
        if (static_cast<pf::NSInteger>(i) == m_selectIndex) selectIndexByTap(static_cast<pf::NSInteger>(i));
    }
    // The strip scrolls to the last label's right edge; the pages span one screen width per child.
    if (!m_titleLabels.empty()) strip->setContentSize({m_titleLabels.back()->frame().maxX(), 0});
    strip->showsHorizontalScrollIndicator = false;
    contentScrollView()->setContentSize({static_cast<pf::CGFloat>(children.size()) * screenWidth(), 0});
}

void WqSegmentController::setUpAllTitleViews(const std::vector<std::shared_ptr<pf::UIView>>& views) {
    auto* strip = titleScrollView();
    // A rebuild keeps the same views: their old recognisers go, so one tap selects once.
    for (const auto& weak : m_customTitleTaps)
        if (auto tap = weak.lock())
            if (pf::UIView* owner = tap->view()) owner->removeGestureRecognizer(tap.get());
    m_customTitleTaps.clear();
    // Children added after the views were given have no title view.
    const std::size_t n = std::min(views.size(), childViewControllers().size());
    for (std::size_t i = 0; i < n; ++i) {
        pf::UIView& view = *views[i];
        view.setTag(static_cast<pf::NSInteger>(i));
        // Custom views sit at fixed steps of width plus margin: width 80 and margin 10 give x =
        // 10, 100 and 190.
        view.setFrame({titleMargin + static_cast<pf::CGFloat>(i) * (titleWidth + titleMargin), 0, titleWidth,
                       titleHeight});
        // The recognisers are remembered weakly, so the next rebuild can remove only those the
        // views still hold.
        m_customTitleTaps.push_back(attachTitleTap(view));
        strip->insertSubviewBelow(views[i], underLineView());
        if (static_cast<pf::NSInteger>(i) == m_selectIndex) selectIndexByTap(static_cast<pf::NSInteger>(i));
    }
    if (n > 0) strip->setContentSize({views[n - 1]->frame().maxX(), 0});
    strip->showsHorizontalScrollIndicator = false;
    contentScrollView()->setContentSize(
        {static_cast<pf::CGFloat>(childViewControllers().size()) * screenWidth(), 0});
}

void WqSegmentController::selectIndexByTap(pf::NSInteger index) {
    pf::UIView* title = titleAt(static_cast<std::size_t>(index));
    // An index with no title does nothing.
    if (!title) return;
    auto& label = *title;
    // The tap handling runs with the last tap recogniser attached to the title.
    for (auto it = label.gestureRecognizers().rbegin(); it != label.gestureRecognizers().rend(); ++it)
        if ((*it)->isKindOf(pf::UITapGestureRecognizer::staticClass())) {
            titleViewClick(**it);
            return;
        }
}

void WqSegmentController::titleViewClick(pf::UIGestureRecognizer& tap) {
    pf::UIView* tapped = tap.view();
    if (!tapped) return;
    // The title's tag is its index, set when the titles were built.
    const pf::NSInteger i = tapped->tag();
    const auto& children = childViewControllers();
    // Tags that no longer match both a title and a child are ignored, for example after children
    // were removed before a rebuild.
    if (i < 0 || i >= static_cast<pf::NSInteger>(titleCount()) || i >= static_cast<pf::NSInteger>(children.size()))
        return;
    // Keeps the controller alive while the notification observers run.
    auto keep = strongSelf();
    // The flag is set during this call so that scroll callbacks made meanwhile leave the underline
    // and cover to didSelectTitle.
    m_isClickTitle = true;
    selectTitleView(*titleAt(static_cast<std::size_t>(i)));
    const pf::CGFloat offset = static_cast<pf::CGFloat>(i) * screenWidth();
    contentScrollView()->setContentOffset({offset, 0}, scrollAnimation);
    // Recorded so the next scroll callback measures its delta from the new page.
    m_lastOffsetX = offset;
    auto child = children[static_cast<std::size_t>(i)];
    // Notifications go out only for a child whose view exists; the second one marks a tap on the
    // title already selected.
    if (child->view()) {
        auto& centre = pf::NotificationCenter::defaultCenter();
        centre.post(kWqDisplayViewClickOrScrollDidFinshNote, pf::Value(child));
        if (m_selIndex == i) centre.post(kWqDisplayViewRepeatClickTitleNote, pf::Value(child));
    }
    m_selIndex = i;
    m_isClickTitle = false;
}

void WqSegmentController::selectTitleView(pf::UIView& title) {
    // Custom title views keep their own look; only text labels are recoloured.
    if (auto* label = customTitleViews() ? nullptr : dynamic_cast<WqDisplayTitleLabel*>(&title)) {
        for (const auto& other : m_titleLabels)
            if (other.get() != label) other->setTextColor(norColor());
        label->setTextColor(selColor());
    }
    setLabelTitleCenter(title);
    if (auto* effects = titleEffectsIfSetUp(*this)) effects->didSelectTitle(*this, title, m_titleLabels);
}

void WqSegmentController::setLabelTitleCenter(pf::UIView& view) {
    const pf::CGFloat W = screenWidth();
    auto* strip = titleScrollView();
    // The chosen title is centred: offset = centre - W/2, clamped between 0 and content width - W
    // + margin. With W 320, content 800, margin 10 and a title centred at 700, 540 is capped to
    // 490.
    pf::CGFloat offset = std::max<pf::CGFloat>(0, view.center().x - W / 2);
    const pf::CGFloat limit = std::max<pf::CGFloat>(0, strip->contentSize().width - W + titleMargin);
    if (offset > limit) offset = limit;
    strip->setContentOffset({offset, 0}, true);
}

pf::NSInteger WqSegmentController::numberOfItemsInSection(pf::UICollectionView&, pf::NSInteger) {
    return static_cast<pf::NSInteger>(childViewControllers().size());
}

pf::UICollectionViewCellPtr WqSegmentController::cellForItemAtIndexPath(pf::UICollectionView& collection,
                                                                         pf::NSIndexPath indexPath) {
    // Cells are reused, so the previous page is taken out before this item's child view goes in.
    auto cell = collection.dequeueReusableCellWithReuseIdentifier("cell", indexPath);
    auto* content = cell->contentView();
    const auto old = content->subviews();
    for (const auto& v : old) v->removeFromSuperview();
    const auto& children = childViewControllers();
    const auto i = static_cast<std::size_t>(indexPath.item());
    if (i < children.size()) {
        auto page = children[i]->view();
        page->setFrame({0, 0, collection.bounds().size.width, collection.bounds().size.height});
        // A page follows its cell, which follows the page area (a tab bar hidden after the pages
        // were built gives them its room).
        page->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth | pf::UIViewAutoresizingFlexibleHeight);
        content->addSubview(page);
    }
    return cell;
}

void WqSegmentController::scrollViewDidScroll(pf::UIScrollView& scrollView) {
    // Scroll events from the snap animation started in scrollViewDidEndDecelerating are ignored.
    if (titleCount() == 0 || m_isAniming) return;
    const pf::CGFloat offset = scrollView.contentOffset().x;
    const pf::CGFloat W = screenWidth();
    auto* effects = titleEffectsIfSetUp(*this);
    if (effects && W > 0 && offset >= 0) {
        // The effects interpolate between the title of the page at the left and the next one.
        const auto leftIndex = static_cast<std::size_t>(offset / W);
        if (pf::UIView* left = titleAt(leftIndex))
            effects->didScrollPages(*this, offset, W, *left, titleAt(leftIndex + 1), m_lastOffsetX, m_isClickTitle);
    }
    // Updated on every handled event, so each call sees the delta from the one before.
    m_lastOffsetX = offset;
}

void WqSegmentController::scrollViewDidEndDecelerating(pf::UIScrollView& scrollView) {
    const pf::CGFloat W = screenWidth();
    const pf::CGFloat off = scrollView.contentOffset().x;
    const long wi = static_cast<long>(W);
    if (wi <= 0) return;
    // Whole-point arithmetic: r is the offset's remainder within one page.
    const pf::CGFloat r = static_cast<pf::CGFloat>(static_cast<long>(off) % wi);
    pf::CGFloat target = off;
    // Snapping: a remainder past half a page moves forward, and one under half but at least 1
    // moves back. With W 320, offset 500 (r 180) snaps to 640 and offset 400 (r 80) snaps to 320;
    // exactly half stays.
    if (r > W / 2) {
        // m_isAniming blocks the effects until scrollViewDidEndScrollingAnimation clears it.
        m_isAniming = true;
        target = off + (W - r);
        scrollView.setContentOffset({target, 0}, true);
    } else if (r >= 1 && r < W / 2) {
        m_isAniming = true;
        target = off - r;
        scrollView.setContentOffset({target, 0}, true);
    }
    // The selection follows the snap target, not the current offset.
    const auto index = static_cast<pf::NSInteger>(target / W);
    const auto& children = childViewControllers();
    if (index < 0 || index >= static_cast<pf::NSInteger>(titleCount()) ||
        index >= static_cast<pf::NSInteger>(children.size()))
        return;
    selectTitleView(*titleAt(static_cast<std::size_t>(index)));
    m_selIndex = index;
    pf::NotificationCenter::defaultCenter().post(kWqDisplayViewClickOrScrollDidFinshNote,
                                                 pf::Value(children[static_cast<std::size_t>(index)]));
}

void WqSegmentController::scrollViewDidEndScrollingAnimation(pf::UIScrollView&) { m_isAniming = false; }

void WqSegmentController::refreshDisplay() {
    // Only text labels are removed; custom views are kept and laid out again by
    // setUpAllTitleViews.
    for (const auto& label : m_titleLabels) label->removeFromSuperview();
    m_titleLabels.clear();
    contentScrollView()->reloadData();
    // With no children the titles stay cleared and only the pages reload.
    if (childViewControllers().empty()) return;
    setUpTitleWidth();
    setUpAllTitle();
}

}  // namespace vk
