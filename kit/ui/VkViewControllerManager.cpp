/*
 * Implements the keyed single-child container. Creators registered with addAViewController become
 * children on first display and are then cached in m_children. displayViewWithKey empties the
 * content view and puts the chosen child's view in it. createViews has to run before any display,
 * because children only go into the content view it builds; loadData then shows firstKey. The
 * selection is tracked by key plus the m_hasSelection flag, and clean keeps the selected child
 * cached so selectedViewController still finds it.
 */
#include "kit/ui/VkViewControllerManager.h"

#include "kit/ui/UIView+Vk.h"
#include "kit/ui/VkInterfaceOrientation.h"
#include "platform/ui/UINavigationController.h"

namespace vk {

// Registers the two lifecycle hooks under these names so they can be sent by name.
void VkViewControllerManager::declareClass(pf::ClassBuilder<VkViewControllerManager>& c) {
    c.method("createViews", &VkViewControllerManager::createViews);
    c.method("loadData", &VkViewControllerManager::loadData);
}

std::shared_ptr<VkViewControllerManager> VkViewControllerManager::sharedInstance() {
    // A function-local static is initialised once, on the first call, and the same pointer is
    // returned from then on.
    static const std::shared_ptr<VkViewControllerManager> shared = pf::make<VkViewControllerManager>();
    return shared;
}

pf::UIViewController* VkViewControllerManager::selectedViewController() const {
    if (!m_hasSelection) return nullptr;
    auto it = m_children.find(m_selectedKey);
    return it == m_children.end() ? nullptr : it->second.get();
}

void VkViewControllerManager::addAViewController(Creator creator, const std::string& key) {
    // A null creator is ignored, so it never overwrites one already registered for the key.
    if (creator) m_creators[key] = std::move(creator);
}

void VkViewControllerManager::displayViewWithKey(const std::string& key) {
    std::shared_ptr<pf::UIViewController> child;
    // A cached child wins over the creator, so a creator runs again only after clean has dropped
    // its child.
    if (auto it = m_children.find(key); it != m_children.end()) child = it->second;
    else if (auto c = m_creators.find(key); c != m_creators.end() && c->second) child = c->second();
    if (!child) return;  // nothing to show for this key
    view();  // the content view comes with the view
    // Without a content view, a child just made by the creator is discarded uncached, and the
    // creator runs again on the next call.
    if (!m_contentView) return;

    // Re-selecting the shown key counts as "already shown" only while the content view still has
    // subviews; otherwise the child is added again below.
    if (m_hasSelection && key == m_selectedKey && !m_contentView->subviews().empty()) {
        if (auto* nav = dynamic_cast<pf::UINavigationController*>(child.get())) nav->popToRootViewControllerAnimated(true);
        return;
    }
    // The previous child leaves the parent before its view is removed, unless it is the same child
    // being shown again.
    if (m_hasSelection)
        if (auto it = m_children.find(m_selectedKey); it != m_children.end() && it->second != child)
            it->second->removeFromParentViewController();
    while (!m_contentView->subviews().empty()) m_contentView->subviews().back()->removeFromSuperview();
    // Sized to the content view before it is added, so the child fills the container.
    child->view()->setFrame(m_contentView->bounds());
    addChildViewController(child);
    m_contentView->addSubview(child->view());
    m_children[key] = child;
    m_selectedWeak = child;
    m_selectedKey = key;
    m_hasSelection = true;
    // The crossfade runs over the whole container view for 0.3 seconds.
    animationCrossfadeWithDuration(*view(), 0.3);
}

void VkViewControllerManager::clean() {
    for (auto it = m_children.begin(); it != m_children.end();) {
        // erase returns the next iterator, so only the kept entry needs an explicit increment.
        if (m_hasSelection && it->first == m_selectedKey) ++it;
        else it = m_children.erase(it);
    }
}

void VkViewControllerManager::createViews() {
    const pf::CGRect b = view()->bounds();
    const int orientation = statusBarOrientation();
    const bool portrait = orientation == kOrientationPortrait || orientation == kOrientationPortraitUpsideDown;
    // In landscape the width and height are swapped, e.g. bounds 568×320 give a 320×568 content
    // view.
    m_contentView = std::make_shared<pf::UIView>(portrait ? b : pf::CGRect{0, 0, b.height(), b.width()});
    view()->addSubview(m_contentView);
}

void VkViewControllerManager::loadData() {
    if (!firstKey.empty()) displayViewWithKey(firstKey);
}

void VkViewControllerManager::didRotateFromInterfaceOrientation(int) {
    // After a rotation the content view takes the view's bounds as they are, so the swap made in
    // createViews is dropped.
    if (m_contentView) m_contentView->setFrame(view()->bounds());
}

// The controller argument is not used; every caller gets the one shared instance.
std::shared_ptr<VkViewControllerManager> viewControllerManager(const pf::UIViewController&) {
    return VkViewControllerManager::sharedInstance();
}

}  // namespace vk
