/*
 * Implements the screen conventions: installScreenConventions adds five vk__ replacement methods
 * and the bakcVC: action to UIViewController's table, then exchanges each replacement with its
 * platform method. Each replacement runs its hooks and calls original, which invokes the vk__ name
 * and so reaches the platform's code, before or after them. Hooks are sent by selector only to
 * screens that answer them. The shared bar look lives in a single process-wide optional that the
 * replacement for viewWillAppear: reads for navigation controllers.
 */
#include "app/ScreenConventions.h"

#include <mutex>

#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/UIViewController+Vk.h"
#include "kit/core/VkRuntime.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"

namespace app {

namespace {

using pf::Args;
using pf::Object;
using pf::UIViewController;
using pf::Value;

// True only when all five exchanges succeeded; it stays false until installation runs.
bool g_installed = false;

std::optional<NavigationBarLook>& lookStorage() {
    // Allocated once and never deleted, so the storage is never destroyed, not even during static
    // destruction.
    static auto* look = new std::optional<NavigationBarLook>;
    return *look;
}

// Sending only answered selectors lets a screen implement any subset of the hooks.
void sendIfAnswered(Object& self, const char* selector) {
    if (self.respondsToSelector(selector)) self.send(selector);
}

void observeIfAnswered(UIViewController& vc, const char* notification, const char* selector) {
    // A screen that answers the selector gets an observer whose block holds it weakly, so the
    // registration never keeps the screen alive.
    if (!vc.respondsToSelector(selector)) return;
    std::weak_ptr<Object> weak = vc.weakSelf();
    pf::NotificationCenter::defaultCenter().addObserver(vc.self(), notification, nullptr,
                                                        [weak, selector](const pf::Notification&) {
                                                            if (auto o = weak.lock()) o->send(selector);
                                                        });
}

void applyLook(pf::UINavigationController& nav) {
    const auto& look = lookStorage();
    if (!look) return;
    pf::UINavigationBar* bar = nav.navigationBar();
    // Fills only what the bar lacks: the picture when it has none, and the title attributes when
    // neither a font nor a colour is set. A bar with its own font but no colour keeps its
    // attributes whole, so the shared colour never reaches it.
    if (look->backgroundImage && !bar->backgroundImageForBarMetrics()) bar->setBackgroundImage(look->backgroundImage);
    const pf::TextAttributes& own = bar->titleTextAttributes();
    if (!own.font && !own.foregroundColor) bar->setTitleTextAttributes(look->titleTextAttributes);
}

Value original(Object& self, const char* replacementSelector, Args args = {}) {
    // After the exchange the replacement's selector holds the platform's implementation.
    return UIViewController::staticClass().invoke(self, replacementSelector, args);
}

void replacementLoadView(Object& self, Args) {
    original(self, "vk__loadView");
    auto& vc = static_cast<UIViewController&>(self);
    // The stack is counted when the view loads, so a screen loaded alone in its stack gets no back
    // button; the item's target is held weakly.
    if (pf::UINavigationController* nav = vc.navigationController(); nav && nav->viewControllers().size() >= 2) {
        auto item = pf::make<pf::UIBarButtonItem>(kBackButtonTitle, pf::UIBarButtonItemStyle::Plain, vc.weakSelf(),
                                                  "bakcVC:");
        item->tintColor = pf::UIColor::whiteColor();
        vc.navigationItem()->setLeftBarButtonItem(item);
    }
    // Creation order is fields, views, notification observers, then events.
    sendIfAnswered(vc, "createFields");
    sendIfAnswered(vc, "createViews");
    observeIfAnswered(vc, pf::kDidEnterBackgroundNotification, "enterVkBackground");
    observeIfAnswered(vc, pf::kWillEnterForegroundNotification, "enterForeground");
    sendIfAnswered(vc, "createEvents");
}

void replacementViewWillAppear(Object& self, Args args) {
    original(self, "vk__viewWillAppear", args);
    auto& vc = static_cast<UIViewController&>(self);
    // Only a navigation controller itself takes the shared look here; the screens inside it skip
    // this step.
    if (auto* nav = dynamic_cast<pf::UINavigationController*>(&vc)) applyLook(*nav);
    pf::UINavigationController* nav = vc.navigationController();
    if (!nav) return;
    AppDelegate* delegate = AppDelegate::shared();
    MoxTabBarController* tabs = delegate ? delegate->viewController().get() : nullptr;
    // Without an app delegate or its tab bar controller, the tab bar is left unchanged.
    if (!tabs) return;
    if (nav->viewControllers().size() >= 2) tabs->setTabBarHidden(true, false);
    else if (nav->topViewController()) tabs->setTabBarHidden(false, false);
}

void replacementViewDidLoad(Object& self, Args) {
    sendIfAnswered(self, "loadData");
    original(self, "vk__viewDidLoad");
}

void replacementDealloc(Object& self, Args) {
    // Observers are removed first, so no notification reaches a screen whose teardown hooks have
    // already run; the destroy hooks run in the reverse of the creation order.
    pf::NotificationCenter::defaultCenter().removeObserver(&self);
    sendIfAnswered(self, "destroyEvents");
    sendIfAnswered(self, "destroyViews");
    sendIfAnswered(self, "destroyFields");
    original(self, "vk__dealloc");
}

void replacementDidReceiveMemoryWarning(Object& self, Args) {
    auto& vc = static_cast<UIViewController&>(self);
    // viewIfLoaded does not force a load, so a screen whose view never loaded is left alone, and a
    // view still in a window keeps its data.
    if (pf::UIView* view = vc.viewIfLoaded(); view && !view->window()) sendIfAnswered(vc, "cleanData");
    original(self, "vk__didReceiveMemoryWarning");
}

}  // namespace

void installScreenConventions() {
    static std::once_flag once;
    std::call_once(once, [] {
        pf::Class& cls = UIViewController::staticClass();
        // The vk__ methods must exist before the exchange, because the swizzle swaps them with the
        // platform names.
        cls.addMethod("vk__loadView", [](Object& s, Args a) -> Value { replacementLoadView(s, a); return {}; });
        cls.addMethod("vk__viewWillAppear", [](Object& s, Args a) -> Value { replacementViewWillAppear(s, a); return {}; });
        cls.addMethod("vk__viewDidLoad", [](Object& s, Args a) -> Value { replacementViewDidLoad(s, a); return {}; });
        cls.addMethod("vk__dealloc", [](Object& s, Args a) -> Value { replacementDealloc(s, a); return {}; });
        cls.addMethod("vk__didReceiveMemoryWarning", [](Object& s, Args a) -> Value { replacementDidReceiveMemoryWarning(s, a); return {}; });
        // The back button's action; screens may answer it themselves.
        cls.addMethod("bakcVC:", [](Object& self, Args) -> Value {
            auto& vc = static_cast<UIViewController&>(self);
            // keep holds the screen for the whole call, so popVC dropping the stack's reference
            // cannot destroy it before dismissModalVC runs on it.
            auto keep = vc.self();
            vk::popVC(vc);
            vk::dismissModalVC(vc);
            return {};
        });
        // The &= form still runs every exchange after one fails; the result records whether all
        // five took.
        bool ok = true;
        ok &= vk::VkRuntime::swizzleInstanceMethodWithClass(cls, "loadView", "vk__loadView");
        ok &= vk::VkRuntime::swizzleInstanceMethodWithClass(cls, "viewWillAppear:", "vk__viewWillAppear");
        ok &= vk::VkRuntime::swizzleInstanceMethodWithClass(cls, "viewDidLoad", "vk__viewDidLoad");
        ok &= vk::VkRuntime::swizzleInstanceMethodWithClass(cls, "dealloc", "vk__dealloc");
        ok &= vk::VkRuntime::swizzleInstanceMethodWithClass(cls, "didReceiveMemoryWarning",
                                                            "vk__didReceiveMemoryWarning");
        g_installed = ok;
    });
}

bool screenConventionsInstalled() { return g_installed; }

void styleTitleBar(pf::UINavigationBar& bar) {
    bar.setBarStyle(pf::UIBarStyle::BlackTranslucent);
    bar.setTranslucent(false);
    bar.setTintColor(pf::UIColor::whiteColor());
    // Starting from the bar's current attributes keeps everything except the colour and the font.
    pf::TextAttributes title = bar.titleTextAttributes();
    title.foregroundColor = pf::UIColor::whiteColor();
    title.font = pf::UIFont::fontWithName(kTitleBarFont, kTitleBarFontSize);
    bar.setTitleTextAttributes(std::move(title));
}

void styleTitleBar(pf::UIViewController& screen) {
    if (pf::UINavigationController* nav = screen.navigationController()) styleTitleBar(*nav->navigationBar());
}

// Passing nullopt clears the look, and applyLook then does nothing.
void setNavigationBarLook(std::optional<NavigationBarLook> look) { lookStorage() = std::move(look); }

const std::optional<NavigationBarLook>& navigationBarLook() { return lookStorage(); }

void applyNavigationBarLook(pf::UINavigationController& nav) { applyLook(nav); }

}  // namespace app
