/*
 * Implements the tab container and its bar. The bar makes one tagged button per item dictionary,
 * and a tap asks the bar's delegate (the container, wired in createEvents) for a veto before the
 * selection goes ahead. The container builds itself from hooks that must run in order:
 * createFields computes frames, createViews makes the content area and the bar and lays out the
 * buttons, createEvents sets the delegate, and loadData selects the first tab. A selection swaps
 * the child's view into the content area, tells the child (and a navigation child's top
 * controller) through the platform's selectors, and slides the selection view onto the button.
 */
#include "kit/ui/VkTabBarController.h"

#include "kit/core/VkDebugLog.h"
#include "kit/ui/VkUISignal.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIFont.h"

namespace vk {

namespace {

// A missing argument reads as 0, so a call without an index acts on the first tab.
std::int64_t argIndex(pf::Args a, std::size_t i) { return i < a.size() ? a[i].integerValue() : 0; }

template <class T>
std::shared_ptr<T> argObject(pf::Args a, std::size_t i) {
    // A missing argument gives null, and the callers then skip the call or fall back to a default.
    return i < a.size() ? a[i].as<T>() : nullptr;
}

// Asks a controller's veto through the platform's selector, when it answers it.
bool askShouldSelect(pf::UIViewController& asked, VkTabBarController& container, pf::UIViewController& child,
                     bool* answered) {
    static constexpr const char* kSel = "tabBarController:shouldSelectViewController:";
    // This returns false and records that no answer was given, so the caller moves on to the next
    // controller or to its default.
    if (!asked.respondsToSelector(kSel)) return *answered = false;
    *answered = true;
    return asked.call(kSel, pf::Value(container.self<VkTabBarController>()), pf::Value(child.self<pf::UIViewController>()))
        .boolValue();
}

void tellDidSelect(pf::UIViewController& told, VkTabBarController& container, pf::UIViewController& child) {
    static constexpr const char* kSel = "tabBarController:didSelectViewController:";
    // Nothing is sent to a controller that does not answer the selector.
    if (told.respondsToSelector(kSel))
        told.call(kSel, pf::Value(container.self<VkTabBarController>()), pf::Value(child.self<pf::UIViewController>()));
}

}  // namespace

// ----- VkBaseView -----

void VkBaseView::declareClass(pf::ClassBuilder<VkBaseView>&) {}

// ----- VkTabBar -----

void VkTabBar::declareClass(pf::ClassBuilder<VkTabBar>& c) {
    // The selector form of the button action; an argument that is not a button does nothing.
    c.method("tabBarButtonClicked:", [](VkTabBar& bar, pf::Args a) {
        if (auto button = argObject<pf::UIButton>(a, 0)) bar.tabBarButtonClicked(*button);
    });
}

VkTabBar::VkTabBar(const pf::CGRect& frame, const pf::Array& itemDicts) : VkBaseView(frame) {
    setBackgroundColor(pf::UIColor::groupTableViewBackgroundColor());
    // The background view is added first, so the buttons and the selection view stack above it.
    backgroundView = std::make_shared<pf::UIImageView>(bounds());
    addSubview(backgroundView);
    // Maps each item dictionary key to the button state whose picture it names.
    static const std::pair<const char*, pf::UIControlState> kStates[] = {
        {"normal", pf::UIControlStateNormal},
        {"highlighted", pf::UIControlStateHighlighted},
        {"selected", pf::UIControlStateSelected},
        {"disabled", pf::UIControlStateDisabled},
    };
    items.reserve(itemDicts.size());
    for (std::size_t i = 0; i < itemDicts.size(); ++i) {
        const pf::Value item = itemDicts.at(i);
        auto button = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
        // The tag carries the index. For example, i = 2 gives 23202, and tabBarButtonClicked
        // subtracts the base to get 2 back.
        button->setTag(kVkTabBarButtonTagBase + static_cast<pf::NSInteger>(i));
        for (const auto& [key, state] : kStates) {
            const pf::Value name = item[key];
            // Missing or non-string entries are skipped, and a name with no image leaves that
            // state without a picture.
            if (!name.isString()) continue;
            if (auto image = pf::UIImage::imageNamed(name.textView())) button->setImage(image, state);
        }
        if (const pf::Value text = item["text"]; text.isString()) {
            button->setTitle(text.text(), pf::UIControlStateNormal);
            button->titleLabel()->setTextAlignment(pf::NSTextAlignment::Center);
            button->titleLabel()->adjustsFontSizeToFitWidth = true;
        }
        // The bar is reached through the button's superview, so a button kept elsewhere never
        // calls into a bar that is gone.
        button->addHandler([](pf::UIControl& control) {
            if (auto* bar = dynamic_cast<VkTabBar*>(control.superview()))
                bar->tabBarButtonClicked(static_cast<pf::UIButton&>(control));
        }, pf::UIControlEventTouchUpInside);
        items.push_back(button);
        addSubview(button);
    }
    // This gives the bar a selection view (with an empty frame) as soon as it is built; the
    // container later sets its own, and this one stays in the bar as a subview.
    setAnimatedView(std::make_shared<pf::UIImageView>(pf::CGRect{}));
}

void VkTabBar::setAnimatedView(std::shared_ptr<pf::UIImageView> view) {
    // Setting the same view again is a no-op, so it is not added twice.
    if (view == m_animatedView) return;
    m_animatedView = std::move(view);
    // addSubview puts the view above the buttons. A null view only clears the reference.
    if (m_animatedView) addSubview(m_animatedView);
}

void VkTabBar::setupItem(pf::UIButton& button, std::int64_t index) {
    // With no items the width share would divide by zero, and a negative index would place the
    // button off the left edge.
    if (items.empty() || index < 0) return;
    // Kept in single precision, as the layout has always been measured.
    const float w = static_cast<float>(bounds().width() / static_cast<double>(items.size()));
    button.setFrame({static_cast<float>(index) * w, 0, w, frame().height()});
    button.setTitleColor(pf::UIColor::blueColor(), pf::UIControlStateNormal);
    button.titleLabel()->setFont(pf::UIFont::systemFontOfSize(12));
    // With w = 80 and a height of 49, the insets are 0 top, 25 left, 19 bottom and 25 right, which
    // leaves a 30 x 30 picture box at the top centre.
    button.setImageEdgeInsets({0, (w - 30) / 2, bounds().height() - 30, (w - 30) / 2});
    // Layout is forced here so that the title label's centre reflects the new frame before it is
    // measured.
    button.layoutIfNeeded();
    // d is the label's offset from the button's middle; a left inset of d and a right inset of -d
    // shift the title onto the centre, and the top inset of 30 puts it below the picture.
    const pf::CGFloat d = button.bounds().midX() - button.titleLabel()->center().x;
    button.setTitleEdgeInsets({30, d, 0, -d});
    button.setNeedsLayout();
}

void VkTabBar::selectTabAtIndex(std::int64_t index) {
    // An out-of-range index changes nothing and tells no one.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    for (auto& button : items) button->setSelected(false);
    items[static_cast<std::size_t>(index)]->setSelected(true);
    // The delegate hears only after the buttons are marked; the container answers by showing the
    // child and moving the selection view.
    if (auto d = delegate.lock(); d && d->respondsToSelector("tabBar:didSelectIndex:"))
        d->call("tabBar:didSelectIndex:", pf::Value(self<VkTabBar>()), pf::Value(static_cast<long long>(index)));
}

void VkTabBar::resetAnimatedView(pf::UIView& view, std::int64_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    const pf::CGRect target = items[static_cast<std::size_t>(index)]->frame();
    // The shared reference keeps the view alive until the animation block runs.
    auto v = view.self<pf::UIView>();
    pf::UIView::animateWithDuration(0.1, [v, target] { v->setFrame(target); });
}

void VkTabBar::tabBarButtonClicked(pf::UIButton& button) {
    // A button whose tag no longer matches its place gives an index that selectTabAtIndex ignores
    // when it is out of range.
    const std::int64_t index = button.tag() - kVkTabBarButtonTagBase;
    // With no delegate, or one that does not answer, the tap is allowed.
    if (auto d = delegate.lock(); d && d->respondsToSelector("tabBar:shouldSelectIndex:")) {
        if (!d->call("tabBar:shouldSelectIndex:", pf::Value(self<VkTabBar>()), pf::Value(static_cast<long long>(index)))
                 .boolValue())
            return;
    }
    selectTabAtIndex(index);
}

void VkTabBar::setBackgroundImage(pf::UIImagePtr image) { backgroundView->setImage(std::move(image)); }

// ----- VkTabBarController -----

void VkTabBarController::declareClass(pf::ClassBuilder<VkTabBarController>& c) {
    // The hooks are registered by name so the kit's lifecycle installation can send them.
    c.method("createFields", &VkTabBarController::createFields);
    c.method("createViews", &VkTabBarController::createViews);
    c.method("createEvents", &VkTabBarController::createEvents);
    c.method("loadData", &VkTabBarController::loadData);
    c.method("destroyEvents", &VkTabBarController::destroyEvents);
    c.method("destroyViews", &VkTabBarController::destroyViews);
    c.method("destroyFields", &VkTabBarController::destroyFields);
    // Without a bar argument the answer is yes.
    c.method("tabBar:shouldSelectIndex:", [](VkTabBarController& vc, pf::Args a) -> pf::Value {
        auto bar = argObject<VkTabBar>(a, 0);
        return pf::Value(bar ? vc.tabBarShouldSelectIndex(*bar, argIndex(a, 1)) : true);
    });
    c.method("tabBar:didSelectIndex:", [](VkTabBarController& vc, pf::Args a) {
        if (auto bar = argObject<VkTabBar>(a, 0)) vc.tabBarDidSelectIndex(*bar, argIndex(a, 1));
    });
    c.method("handleUISignal:", [](VkTabBarController& vc, pf::Args a) {
        if (auto signal = argObject<VkUISignal>(a, 0)) vc.handleUISignal(*signal);
    });
}

VkTabBarController::VkTabBarController(std::vector<std::shared_ptr<pf::UIViewController>> controllers, pf::Array items)
    : viewControllers(std::move(controllers)), tempItems(std::move(items)) {}

pf::UIViewController* VkTabBarController::selectedViewController() const {
    // With no children this is null, even though m_selectedIndex is 0.
    return validIndex(m_selectedIndex) ? viewControllers[m_selectedIndex].get() : nullptr;
}

void VkTabBarController::createFields() {
    // Frames come from the bounds at hook time. For example, 320 x 480 puts the bar at y = 431
    // with height 49, and the content area is 320 x 431.
    const pf::CGRect b = view()->bounds();
    tabBarFrame = {0, b.height() - kVkTabBarHeight, b.width(), kVkTabBarHeight};
    contentFrame = {0, 0, b.width(), b.height() - kVkTabBarHeight};
}

void VkTabBarController::createViews() {
    m_contentView = std::make_shared<pf::UIView>(contentFrame);
    view()->addSubview(m_contentView);
    m_tabBar = pf::make<VkTabBar>(tabBarFrame, tempItems);
    view()->addSubview(m_tabBar);
    // The dictionaries are released once the buttons exist.
    tempItems = pf::Array();
    // The buttons are laid out here because the bar's constructor leaves their frames unset.
    for (std::size_t i = 0; i < m_tabBar->items.size(); ++i) setupItem(*m_tabBar->items[i], static_cast<std::int64_t>(i));
    // The bar's own empty selection view stays as a subview, and this one becomes the animated
    // view. Its yellow lasts only until resetAnimatedView applies the once-per-process look, if
    // that look is still unapplied.
    auto selection = std::make_shared<pf::UIImageView>(pf::CGRect{});
    selection->setAlpha(1);
    selection->setBackgroundColor(pf::UIColor::yellowColor());
    m_tabBar->setAnimatedView(selection);
}

void VkTabBarController::createEvents() {
    // A weak reference, so the bar does not keep the container alive. It must be set before
    // loadData, or the first selection never reaches tabBarDidSelectIndex.
    if (m_tabBar) m_tabBar->delegate = weakSelf();
}

void VkTabBarController::loadData() { setSelectedIndex(0); }

void VkTabBarController::setSelectedIndex(std::uint64_t index) {
    // An index beyond the children reaches neither the content area nor the bar.
    if (!validIndex(index)) return;
    displayViewAtIndex(index);
    // The bar's delegate call then runs tabBarDidSelectIndex, which displays the same index again
    // (for a navigation child this only pops it to its root) and moves the selection view.
    if (m_tabBar) m_tabBar->selectTabAtIndex(static_cast<std::int64_t>(index));
}

void VkTabBarController::displayViewAtIndex(std::uint64_t index) {
    // Before createViews there is no content view, so nothing is shown.
    if (!validIndex(index) || !m_contentView) return;
    const auto child = viewControllers[index];
    // A null child leaves the current selection in place.
    if (!child) return;
    // Since m_selectedIndex starts at 0, the first display of index 0 gets past this check only
    // because the content area is still empty.
    if (index == m_selectedIndex && !m_contentView->subviews().empty()) {
        if (auto* nav = dynamic_cast<pf::UINavigationController*>(child.get())) nav->popToRootViewControllerAnimated(true);
        return;
    }
    m_selectedIndex = index;
    while (!m_contentView->subviews().empty()) m_contentView->subviews().back()->removeFromSuperview();
    // The child's view is sized to the content area before it is added.
    child->view()->setFrame(m_contentView->bounds());
    addChildViewController(child);
    m_contentView->addSubview(child->view());

    // A navigation child's top controller is told first, then the navigation controller itself.
    if (auto* nav = dynamic_cast<pf::UINavigationController*>(child.get()))
        if (pf::UIViewController* top = nav->topViewController()) tellDidSelect(*top, *this, *child);
    tellDidSelect(*child, *this, *child);
}

void VkTabBarController::setupItem(pf::UIButton& button, std::int64_t index) {
    if (m_tabBar) m_tabBar->setupItem(button, index);
}

// Process-wide state shared by every container.
bool VkTabBarController::selectionLookApplied = false;

void VkTabBarController::resetAnimatedView(pf::UIView& view, std::int64_t index) {
    // Styled once per process: the first selection view to move, in whichever container, gets
    // the orange, half-transparent look; every later one keeps its own.
    if (!selectionLookApplied) {
        selectionLookApplied = true;
        view.setBackgroundColor(pf::UIColor::orangeColor());
        view.setAlpha(0.5);
    }
    // The move happens whether or not the view was just styled.
    if (m_tabBar) m_tabBar->resetAnimatedView(view, index);
}

bool VkTabBarController::tabBarShouldSelectIndex(VkTabBar&, std::int64_t index) {
    // An index outside the children is vetoed.
    if (index < 0 || !validIndex(static_cast<std::uint64_t>(index))) return false;
    pf::UIViewController& child = *viewControllers[static_cast<std::size_t>(index)];
    bool answered = false;
    // For a navigation child, the top controller is asked first, and its answer wins when it gives
    // one.
    if (auto* nav = dynamic_cast<pf::UINavigationController*>(&child)) {
        if (pf::UIViewController* top = nav->topViewController()) {
            const bool answer = askShouldSelect(*top, *this, child, &answered);
            if (answered) return answer;
        }
    }
    const bool answer = askShouldSelect(child, *this, child, &answered);
    // If neither controller answers, the selection is allowed.
    return answered ? answer : true;
}

void VkTabBarController::tabBarDidSelectIndex(VkTabBar& bar, std::int64_t index) {
    if (index < 0 || !validIndex(static_cast<std::uint64_t>(index))) return;
    displayViewAtIndex(static_cast<std::uint64_t>(index));
    // If the bar has no selection view, nothing moves.
    if (bar.animatedView()) resetAnimatedView(*bar.animatedView(), index);
}

void VkTabBarController::handleUISignal(VkUISignal& signal) {
    // Because nothing marks the signal as reached, routes goes on to ask for the next stop.
    vkDebugLog("-[VkTabBarController handleUISignal:]", __LINE__, signal.description());
}

VkTabBarController* vkTabBarController(const pf::UIViewController& controller) {
    // The search starts at the parent, so the controller itself never matches.
    for (pf::UIViewController* p = controller.parentViewController(); p; p = p->parentViewController()) {
        if (auto* tab = dynamic_cast<VkTabBarController*>(p)) return tab;
        // A controller that is its own parent would otherwise loop forever.
        if (p->parentViewController() == p) break;
    }
    return nullptr;
}

}  // namespace vk
