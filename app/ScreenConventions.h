#pragma once
// What every screen gets without writing it (the category UIViewController(base)). Installed
// once at start-up by exchanging, on UIViewController's selector table, the implementations of
// loadView, viewWillAppear:, viewDidLoad, dealloc and didReceiveMemoryWarning with the
// replacements below; lifecycle calls are dispatched through that table, so every controller
// runs them at the point where it reaches UIViewController's own implementation.
//
// - loadView: the platform's loadView first; then, inside a navigation stack of two or more
//   screens, a left bar button "返回" (white) whose action `bakcVC:` pops the screen and then
//   asks it to dismiss (a screen may override `bakcVC:`); then the hooks createFields,
//   createViews, the background/foreground notifications (enterVkBackground, enterForeground)
//   and createEvents, each only where the screen answers it.
// - viewWillAppear: the platform's first; then the root tab bar hides (two or more screens in
//   the stack) or shows (a root screen), not animated. Screens outside any navigation stack
//   change nothing. Navigation controllers also take the shared navigation-bar look here.
// - viewDidLoad: the hook loadData, then the platform's.
// - dealloc: off the notification centre; destroyEvents, destroyViews, destroyFields; then the
//   platform's.
// - didReceiveMemoryWarning: cleanData when the view is loaded but in no window; then the
//   platform's.
#include <optional>

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIImage.h"

namespace pf {
class UINavigationBar;
class UINavigationController;
class UIViewController;
}

namespace app {

// Installs the behaviour above (once; later calls do nothing). registerAppClasses calls it.
void installScreenConventions();
bool screenConventionsInstalled();

// The navigation bars' shared look (customizeInterface sets it). A bar takes it when its
// navigation controller appears, for what the bar was not given explicitly: a screen that
// styles its own bar keeps its own settings, as with the platform's appearance proxies.
struct NavigationBarLook {
    pf::UIImagePtr backgroundImage;
    pf::TextAttributes titleTextAttributes;
};
void setNavigationBarLook(std::optional<NavigationBarLook> look);
const std::optional<NavigationBarLook>& navigationBarLook();
// Gives the bar of this navigation controller the shared look now (as above).
void applyNavigationBarLook(pf::UINavigationController& nav);

// The application's own bar: black translucent style, opaque, white tint, and titles in white
// "Helvetica" 18 over the red bar picture. The tab screens give it to their stack's bar when they
// load, and so do the account screens, which are pushed onto whichever stack opened them.
void styleTitleBar(pf::UINavigationBar& bar);
// The same for the bar of the screen's navigation stack (nothing outside a stack).
void styleTitleBar(pf::UIViewController& screen);
inline constexpr const char* kTitleBarFont = "Helvetica";
inline constexpr double kTitleBarFontSize = 18;

inline constexpr const char* kBackButtonTitle = "返回";

}  // namespace app
