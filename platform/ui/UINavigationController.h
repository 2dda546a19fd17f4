#pragma once
// The navigation stack: a bar over the top controller's view; push and pop with the platform's
// appearance order (the leaving controller's will-disappear, the arriving one's will-appear, then
// the did- calls when the 0.35 s slide ends). An animated pop keeps the popped controller a
// child until the slide ends, so a dismissal it asks for meanwhile still reaches its stack's
// presenter. While a slide runs, the window takes no new touches. A push or pop during another's
// slide ends with the top controller's view in place.
#include <memory>
#include <vector>

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIViewController.h"

namespace pf {

class UINavigationController;

enum class UIBarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };
enum class UIBarMetrics { Default = 0, Compact = 1 };

class UINavigationBar : public UIView {
    PF_OBJECT(UINavigationBar, UIView)
public:
    UINavigationBar();

    UIBarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);
    const UIColorPtr& barTintColor() const { return m_barTint; }
    void setBarTintColor(UIColorPtr color);
    // Font and colour of the title.
    const TextAttributes& titleTextAttributes() const { return m_titleAttributes; }
    void setTitleTextAttributes(TextAttributes attributes);
    void setBackgroundImage(UIImagePtr image, UIBarMetrics metrics = UIBarMetrics::Default);
    UIImagePtr backgroundImageForBarMetrics(UIBarMetrics metrics = UIBarMetrics::Default) const { (void)metrics; return m_background; }
    UIImagePtr shadowImage;

    UILabel* titleLabel() const { return m_titleLabel.get(); }
    // The buttons shown now (left then right); a back button when the stack shows one.
    const std::vector<std::shared_ptr<UIView>>& itemViews() const { return m_itemViews; }

    void layoutSubviews() override;
    void drawContent(CGContext& context) override;
    void tintColorDidChange() override;

    static constexpr CGFloat kHeight = 44;

private:
    friend class UINavigationController;
    void update(UINavigationController& nav);
    std::shared_ptr<UIView> makeButton(const UIBarButtonItemPtr& item);
    UIBarStyle m_barStyle = UIBarStyle::Default;
    bool m_translucent = true;
    UIColorPtr m_barTint;
    UIImagePtr m_background;
    TextAttributes m_titleAttributes;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIView> m_customTitle;
    std::vector<std::shared_ptr<UIView>> m_itemViews;
    std::vector<std::shared_ptr<UIView>> m_leftViews, m_rightViews;
};

class UINavigationController : public UIViewController {
    PF_OBJECT(UINavigationController, UIViewController)
public:
    UINavigationController();
    explicit UINavigationController(std::shared_ptr<UIViewController> root);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_stack; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated = false);
    UIViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    // The top controller, or what it presents.
    UIViewController* visibleViewController() const;

    virtual void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
    virtual std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToViewController(UIViewController* controller, bool animated);

    UINavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    static constexpr double kTransitionDuration = 0.35;

    void loadView() override;
    void viewDidLoad() override;
    // Where the top controller's view goes.
    CGRect contentFrame() const;
    void layoutStack();
    void refreshBar();

private:
    void adjustScrollInsets(UIViewController& top);
    void transition(UIViewController* from, UIViewController* to, bool push, bool animated,
                    std::vector<std::shared_ptr<UIViewController>> removed);
    std::vector<std::shared_ptr<UIViewController>> m_stack;
    std::shared_ptr<UINavigationBar> m_bar;
    std::shared_ptr<UIView> m_statusBackdrop;
    bool m_barHidden = false;
    int m_transitions = 0;
};

using UINavigationControllerPtr = std::shared_ptr<UINavigationController>;

}  // namespace pf
