/*
 * Builds a bar of section buttons and runs one drop-down list under it. create lays out a button,
 * an arrow and a separator per section. A button tap flips arrows and either closes the open list
 * or moves it under the tapped section. The table's rows and titles come from the data source for
 * m_currentExtendSection, which is -1 while closed. That same value decides isShow, the row count,
 * and whether a closing animation's completion removes the views. The backdrop and table are made
 * on the first open and reused after that, and opening needs mSuperView to be set.
 */
#include "widgets/DropDownListView.h"

#include <cmath>

#include "kit/ui/UIImage+Vk.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGestureRecognizer.h"

namespace vk {

void DropDownListView::declareClass(pf::ClassBuilder<DropDownListView>&) {}

namespace {
// The dimmed backdrop under an open list: in front of what it dims, it keeps the desktop's keys
// from it while it is there (the list open or closing); Escape closes the list through the bar.
class DropDownBackdrop : public pf::UIView {
public:
    explicit DropDownBackdrop(const pf::CGRect& frame, std::weak_ptr<DropDownListView> bar)
        : pf::UIView(frame), m_bar(std::move(bar)) {}
    bool takesKeysInFront() const override { return true; }
    // Forwards Escape to the bar, and returns true even when the bar is gone, so the key is always
    // consumed while the backdrop is in front.
    bool cancelOperation() override {
        if (auto bar = m_bar.lock()) bar->cancelOperation();
        return true;
    }

private:
    // Weak because the bar owns this backdrop through m_tableBaseView; a strong pointer back would
    // form a cycle.
    std::weak_ptr<DropDownListView> m_bar;
};
}  // namespace

DropDownListView::DropDownListView() = default;
DropDownListView::DropDownListView(const pf::CGRect& frame) : pf::UIView(frame) {}

std::shared_ptr<DropDownListView> DropDownListView::create(const pf::CGRect& frame,
                                                           const std::shared_ptr<DropDownChooseDataSource>& dataSource,
                                                           const std::shared_ptr<DropDownChooseDelegate>& delegate) {
    auto bar = pf::make<DropDownListView>(frame);
    bar->setBackgroundColor(pf::UIColor::whiteColor());
    // -1 marks "no section open"; every later test against -1 relies on this starting value.
    bar->m_currentExtendSection = -1;
    bar->m_dataSource = dataSource;
    bar->m_delegate = delegate;
    const std::optional<pf::NSInteger> sections = dataSource ? dataSource->numberOfSections() : std::nullopt;
    // A null data source also ends here; the partly built bar is dropped and the caller gets null.
    if (!sections || *sections == 0) return nullptr;
    const pf::NSInteger n = *sections;
    const pf::CGFloat h = frame.size.height;
    // Sections share the width equally: 320 points and 4 sections give sw = 80, so button i sits
    // at x = 80·i, inset 1 point top and bottom.
    const pf::CGFloat sw = frame.size.width / static_cast<pf::CGFloat>(n);
    std::weak_ptr<DropDownListView> weak = bar;
    for (pf::NSInteger i = 0; i < n; ++i) {
        const pf::CGFloat x = sw * static_cast<pf::CGFloat>(i);
        auto button = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
        button->setFrame({x, 1, sw, h - 2});
        // The tag is the only link from a button back to its section: sectionBtnTouch subtracts
        // kButtonTagBase, and buttonAt adds it.
        button->setTag(kButtonTagBase + i);
        button->setTitleColor(pf::UIColor::blackColor(), pf::UIControlStateNormal);
        button->titleLabel()->setFont(pf::UIFont::boldSystemFontOfSize(14));
        // The starting title is the entry at the row defaultShowSection names for this section.
        const auto title = dataSource->titleInSection(i, dataSource->defaultShowSection(i));
        button->setTitle(title ? *title : "--", pf::UIControlStateNormal);
        // Captures the bar weakly, since the button is the bar's subview and a strong capture
        // would keep both alive.
        button->addHandler(
            [weak](pf::UIControl& sender) {
                if (auto me = weak.lock()) me->sectionBtnTouch(static_cast<pf::UIButton&>(sender));
            },
            pf::UIControlEventTouchUpInside);
        bar->addSubview(button);

        // A 12×12 arrow, 4 points in from the section's right edge and centred vertically: with h
        // = 40 its y is 14.
        auto arrow = pf::make<pf::UIImageView>(pf::CGRect{x + sw - 16, (h - 12) / 2, 12, 12});
        arrow->setImage(vk::image(kArrowImageName));
        arrow->setContentMode(pf::UIViewContentMode::ScaleToFill);
        arrow->setTag(kArrowTagBase + i);
        bar->addSubview(arrow);

        // Separators go only between sections, on the left edge of each section from the second,
        // over the middle half of the height.
        if (i >= 1) {
            auto separator = pf::make<pf::UIView>(pf::CGRect{x, h / 4, 1, h / 2});
            separator->setBackgroundColor(pf::UIColor::lightGrayColor());
            bar->addSubview(separator);
        }
    }
    return bar;
}

pf::UIButton* DropDownListView::buttonAt(pf::NSInteger section) {
    // Null when no view has the tag or it is not a button; setTitle and turnArrow simply skip in
    // that case.
    return dynamic_cast<pf::UIButton*>(viewWithTag(kButtonTagBase + section));
}

pf::UIImageView* DropDownListView::arrowAt(pf::NSInteger section) {
    return dynamic_cast<pf::UIImageView*>(viewWithTag(kArrowTagBase + section));
}

void DropDownListView::setTitle(const std::string& title, pf::NSInteger section) {
    if (auto* button = buttonAt(section)) button->setTitle(title, pf::UIControlStateNormal);
}

void DropDownListView::turnArrow(pf::NSInteger section) {
    pf::UIImageView* arrow = arrowAt(section);
    if (!arrow) return;
    // Holds the arrow strongly so it outlives the animation block.
    auto keep = arrow->self<pf::UIImageView>();
    // Rotates by π from the current transform, so each call toggles the arrow; the arrow ends the
    // right way up only if calls come in open/close pairs.
    pf::UIView::animateWithDuration(0.3, [keep] { keep->setTransform(keep->transform().rotated(pf::kPi)); });
}

void DropDownListView::sectionBtnTouch(pf::UIButton& button) {
    const pf::NSInteger s = button.tag() - kButtonTagBase;
    // Flips the open section's arrow back first; when the same section was tapped, this is the
    // closing flip.
    if (m_currentExtendSection != -1) turnArrow(m_currentExtendSection);
    if (m_currentExtendSection == s) {
        hideExtendedChooseView();
        return;
    }
    // Moving from section A to B skips hiding: A's arrow has flipped back, and the shared list is
    // moved and refilled for B.
    m_currentExtendSection = s;
    turnArrow(s);
    auto dataSource = m_dataSource.lock();
    // The row passed here is ignored by showChooseListViewInSection.
    showChooseListViewInSection(s, dataSource ? dataSource->defaultShowSection(s) : 0);
}

void DropDownListView::showChooseListViewInSection(pf::NSInteger section, pf::NSInteger) {
    auto host = m_superView.lock();
    auto dataSource = m_dataSource.lock();
    if (!host || !dataSource) return;
    const pf::CGRect bar = frame();
    // Backdrop and table are created only on the first open; later opens move and reload them.
    if (!m_tableView) {
        std::weak_ptr<DropDownListView> weak = self<DropDownListView>();
        // The backdrop runs from the bar's bottom to the host's bottom: host 600 high with bar y
        // 64 and height 40 gives a backdrop 496 high at y 104.
        m_tableBaseView = std::make_shared<DropDownBackdrop>(
            pf::CGRect{bar.x(), bar.maxY(), bar.width(), host->frame().size.height - bar.y() - bar.height()}, weak);
        m_tableBaseView->setBackgroundColor(pf::UIColor::colorWithWhite(0, 0.5));
        auto tap = pf::make<pf::UITapGestureRecognizer>();
        tap->addAction([weak](pf::UIGestureRecognizer&) {
            if (auto me = weak.lock()) me->bgTappedAction();
        });
        m_tableBaseView->addGestureRecognizer(tap);
        m_tableView = pf::make<pf::UITableView>(pf::CGRect{bar.x(), bar.maxY(), bar.width(), kListHeight},
                                                pf::UITableViewStyle::Plain);
        auto me = self<DropDownListView>();
        m_tableView->rowHeight = 40;
        // Aliasing constructor: the pointer shares the bar's own ownership, so no second owner of
        // the same object is created.
        m_tableView->setDataSource(std::shared_ptr<pf::UITableViewDataSource>(me, me.get()));
        m_tableView->setDelegate(std::shared_ptr<pf::UITableViewDelegate>(me, me.get()));
    }
    const pf::NSInteger sections = dataSource->numberOfSections().value_or(1);
    // The list is as wide as one section, truncated: 320/3 gives 106, so section 2's list starts
    // at x 212.
    const pf::CGFloat lw = sections > 0 ? std::trunc(bar.width() / static_cast<pf::CGFloat>(sections)) : bar.width();
    const pf::CGFloat listY = m_tableView->frame().y();
    const pf::CGFloat listX = lw * static_cast<pf::CGFloat>(section);
    // Starts with zero height so the animation below drops it open to kListHeight.
    m_tableView->setFrame({listX, listY, lw, 0});
    // Adds the backdrop before the table so the table sits above it.
    host->addSubview(m_tableBaseView);
    host->addSubview(m_tableView);
    m_tableBaseView->setAlpha(0.2);
    m_tableView->setAlpha(0.2);
    auto base = m_tableBaseView;
    auto table = m_tableView;
    pf::UIView::animateWithDuration(0.3, [=] {
        base->setAlpha(1);
        table->setAlpha(1);
        table->setFrame({listX, listY, lw, kListHeight});
    });
    // Reloads after m_currentExtendSection has changed, so rows and titles come from the newly
    // opened section.
    m_tableView->reloadData();
}

void DropDownListView::hideExtendedChooseView() {
    if (m_currentExtendSection == -1) return;
    // Cleared before the animation, so the completion can tell whether a section was reopened
    // while the list was closing.
    m_currentExtendSection = -1;
    if (!m_tableView) return;
    auto base = m_tableBaseView;
    auto table = m_tableView;
    std::weak_ptr<DropDownListView> weak = self<DropDownListView>();
    const pf::CGRect f = table->frame();
    pf::UIView::animateWithDuration(
        0.3,
        [=] {
            base->setAlpha(0.2);
            table->setAlpha(0.2);
            table->setFrame({f.x(), f.y(), f.width(), 0});
        },
        [weak, base, table](bool) {
            // A section opened again meanwhile keeps its list on screen.
            auto me = weak.lock();
            // A bar already destroyed still has its backdrop and list taken off screen.
            if (me && me->m_currentExtendSection != -1) return;
            base->removeFromSuperview();
            table->removeFromSuperview();
        });
}

void DropDownListView::bgTappedAction() {
    // hideExtendedChooseView leaves arrows alone, so the open section's arrow is flipped back here
    // first.
    if (m_currentExtendSection != -1) turnArrow(m_currentExtendSection);
    hideExtendedChooseView();
}

bool DropDownListView::cancelOperation() {
    // A list still closing takes the key and does nothing with it: what it covered is not in
    // front yet.
    if (!isShow()) return m_tableView && m_tableView->superview();
    bgTappedAction();
    return true;
}

pf::NSInteger DropDownListView::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    auto dataSource = m_dataSource.lock();
    if (!dataSource || m_currentExtendSection == -1) return 0;  // closed: no section to list
    // A negative count from the data source is shown as an empty list.
    return std::max<pf::NSInteger>(0, dataSource->numberOfRowsInSection(m_currentExtendSection));
}

pf::UITableViewCellPtr DropDownListView::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    static const std::string kIdentifier = "cellIdentifier";
    auto cell = table.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = pf::make<pf::UITableViewCell>(pf::UITableViewCellStyle::Default, kIdentifier);
    auto dataSource = m_dataSource.lock();
    // The row index is the data source's index within the open section; a missing title shows
    // empty text.
    const auto title = dataSource ? dataSource->titleInSection(m_currentExtendSection, indexPath.row) : std::nullopt;
    cell->textLabel()->setText(title.value_or(""));
    cell->textLabel()->setFont(pf::UIFont::systemFontOfSize(14));
    return cell;
}

void DropDownListView::didSelectRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) {
    auto delegate = m_delegate.lock();
    auto dataSource = m_dataSource.lock();
    if (!delegate || !dataSource || m_currentExtendSection == -1) return;
    // Copied first because hideExtendedChooseView below resets m_currentExtendSection to -1.
    const pf::NSInteger s = m_currentExtendSection;
    // The button is retitled only when a title exists; the delegate is told either way.
    if (const auto title = dataSource->titleInSection(s, indexPath.row)) setTitle(*title, s);
    delegate->chooseAtSection(s, indexPath.row);
    turnArrow(s);
    hideExtendedChooseView();
}

}  // namespace vk
