#pragma once
// View controllers: a lazily loaded view, the lifecycle calls in the platform's order, child
// controllers, a navigation item, and modal presentation.
//
// Lifecycle dispatch. The platform calls the C++ virtuals (`viewDidLoad()`, ...). A subclass
// overrides them and calls the base (`UIViewController::viewDidLoad()`), as it would call its
// superclass. The base virtuals do not do the work themselves: they run the entry of the same
// selector ("viewDidLoad", "viewWillAppear:", ...) in UIViewController's class record, whose
// initial entries run the platform's own implementation. So exchanging implementations on the
// UIViewController record changes what every controller runs, exactly once per event, at the
// point where the controller reaches its base class (or directly when it does not override).
//
// "dealloc" runs before any part of the controller is destroyed: controllers made with
// pf::make or by their class record are deleted through a teardown step that sends it first
// (see teardownBeforeDestruction). Code in dealloc must not take new strong references to the
// controller.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIView.h"

namespace pf {

class UINavigationController;
class UITabBarController;

enum class UIModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2 };

class UIViewController : public UIResponder {
    PF_OBJECT(UIViewController, UIResponder)
public:
    // Marks the class family whose instances get the teardown step (see pf::make).
    static constexpr bool kTeardownBeforeDestruction = true;

    UIViewController();
    ~UIViewController() override;

    // ----- the view -----
    // Loads the view on first use (loadView, then viewDidLoad).
    std::shared_ptr<UIView> view();
    bool isViewLoaded() const { return static_cast<bool>(m_view); }
    UIView* viewIfLoaded() const { return m_view.get(); }
    void setView(std::shared_ptr<UIView> view);
    // Name of the interface file that loadView reads (default: the class name).
    std::string nibName;

    // ----- lifecycle (override and call the base) -----
    virtual void loadView();
    virtual void viewDidLoad();
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning();
    virtual void dealloc();

    // The platform's own implementations, which the record's entries run.
    void platformLoadView();
    void platformViewDidLoad() {}
    void platformViewWillAppear(bool) {}
    void platformViewDidAppear(bool) {}
    void platformViewWillDisappear(bool) {}
    void platformViewDidDisappear(bool) {}
    void platformDidReceiveMemoryWarning() {}
    void platformDealloc();

    // Appearance as containers drive it (the platform's begin/end appearance transition). Every
    // begin is to be ended once; transitions may overlap, and each will- call still gets one
    // did- call (see beginAppearanceTransition).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isAppeared() const { return m_appearance == Appearance::Appeared; }
    bool isBeingPresented() const { return m_beingPresented; }
    // The presented controller from the start of its dismissal until it has gone.
    bool isBeingDismissed() const { return m_beingDismissed; }
    bool isMovingToParentViewController() const { return m_movingToParent; }

    // ----- identity and items -----
    const std::string& title() const { return m_title; }
    virtual void setTitle(std::string title);
    // Whether a title was ever given, the empty text included: containers that show their
    // children's titles tell a child nobody titled from one titled with nothing.
    bool hasTitle() const { return m_hasTitle; }
    UINavigationItem* navigationItem();
    bool hidesBottomBarWhenPushed = false;
    bool automaticallyAdjustsScrollViewInsets = true;
    UIModalTransitionStyle modalTransitionStyle = UIModalTransitionStyle::CoverVertical;

    // ----- containment -----
    UIViewController* parentViewController() const { return m_parent; }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return m_children; }
    virtual void addChildViewController(std::shared_ptr<UIViewController> child);
    virtual void removeFromParentViewController();
    virtual void willMoveToParentViewController(UIViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(UIViewController* parent) { (void)parent; }
    UINavigationController* navigationController() const;
    UITabBarController* tabBarController() const;

    // ----- modal presentation -----
    // Presents over the whole window from the root of this controller's family. A controller
    // that already presents one refuses a second (logged), as the platform does, also while
    // the first is being dismissed.
    void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller (or its family root) presents; when it presents nothing
    // and is itself presented, or inside a presented stack, its presenter dismisses it. Asked
    // during the presentation's slide, it ends the presentation there (the completion still
    // runs when that slide stops), and the presenter's view stays in the window.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<UIViewController> presentedViewController() const;
    UIViewController* presentingViewController() const;
    static constexpr double kPresentDuration = 0.4;

    UIResponder* nextResponder() const override;

    // Runs `dealloc` once; the deleter of pf::make calls it before destruction.
    void teardownBeforeDestruction();
    // Sends didReceiveMemoryWarning to this controller and every one it holds or presents.
    void propagateMemoryWarning();

    // The view was laid out (the root view calls these around its layoutSubviews).
    void notifyLayout(bool before);

private:
    friend class UIView;
    friend class UIWindow;
    friend class UINavigationController;
    friend class UITabBarController;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    void rootViewWillMoveToWindow(bool entering);
    void rootViewDidMoveToWindow(bool entered);
    UIViewController* familyRoot();
    void finishPresentation();
    // The did- call for the appearance step under way, then the children it was forwarded to.
    void finishAppearance();
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const;
    std::vector<std::shared_ptr<UIViewController>> m_forwardedTo;

    std::shared_ptr<UIView> m_view;
    bool m_loadingView = false;
    bool m_deallocSent = false;
    std::string m_title;
    bool m_hasTitle = false;
    std::shared_ptr<UINavigationItem> m_navigationItem;
    UIViewController* m_parent = nullptr;
    std::vector<std::shared_ptr<UIViewController>> m_children;
    std::shared_ptr<UIViewController> m_presented;
    UIViewController* m_presenting = nullptr;
    Appearance m_appearance = Appearance::Disappeared;
    // Begun and not yet ended (see beginAppearanceTransition).
    int m_transitionsUnderWay = 0;
    bool m_transitionAnimated = false;
    bool m_beingPresented = false;
    unsigned m_presentations = 0;  // tells a presentation's finishing step from a later one's
    bool m_beingDismissed = false;
    bool m_movingToParent = false;
};

using UIViewControllerPtr = std::shared_ptr<UIViewController>;

}  // namespace pf
