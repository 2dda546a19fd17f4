#pragma once
// A shared container controller that shows one child at a time, chosen by a text key. Children
// are made on first use by creator blocks registered per key and kept afterwards; switching
// crossfades the container's view. It builds its views in the kit's lifecycle hooks
// ("createViews", "loadData"), which the load-time installation on every view controller sends.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/UIViewController.h"

namespace vk {

class VkViewControllerManager : public pf::UIViewController {
    PF_OBJECT(VkViewControllerManager, pf::UIViewController)
public:
    using Creator = std::function<std::shared_ptr<pf::UIViewController>()>;

    // The shared container, made on first use.
    static std::shared_ptr<VkViewControllerManager> sharedInstance();

    VkViewControllerManager() = default;

    // Children made so far, by key.
    const std::map<std::string, std::shared_ptr<pf::UIViewController>>& viewControllers() const { return m_children; }
    const std::map<std::string, Creator>& viewControllerSetupBlocks() const { return m_creators; }
    // The child of the selected key, or null.
    pf::UIViewController* selectedViewController() const;
    const std::string& selectedKey() const { return m_selectedKey; }
    void setSelectedKey(const std::string& key) { displayViewWithKey(key); }
    // Shown when the container loads (nothing when empty).
    std::string firstKey;
    const std::shared_ptr<pf::UIView>& contentView() const { return m_contentView; }

    // Keeps the creator for the key (replacing an earlier one); nothing is made yet.
    void addAViewController(Creator creator, const std::string& key);
    // Shows the key's child: the kept one, else a new one from its creator. The key already
    // shown only pops a navigation child to its root. A key with neither does nothing.
    void displayViewWithKey(const std::string& key);
    // Drops every kept child except the shown one (their creators stay).
    void clean();

    // ----- lifecycle hooks -----
    void createViews();
    void loadData();
    void didRotateFromInterfaceOrientation(int fromOrientation);

private:
    std::map<std::string, std::shared_ptr<pf::UIViewController>> m_children;
    std::map<std::string, Creator> m_creators;
    std::string m_selectedKey;
    bool m_hasSelection = false;
    std::weak_ptr<pf::UIViewController> m_selectedWeak;
    std::shared_ptr<pf::UIView> m_contentView;
};

// The shared container, from any controller.
std::shared_ptr<VkViewControllerManager> viewControllerManager(const pf::UIViewController& controller);

}  // namespace vk
