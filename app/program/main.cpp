// reward-app: the application.
//
//   reward-app [--api URL] [--snapshot DIR] [--first-frame] [--no-tour] [--profile 3.5|4|4.7|5.5]
//
// With a display it opens a desktop window of the phone screen profile (375 x 667 points unless
// --profile says otherwise). With no display, or with --snapshot DIR, it runs headless and
// writes a PNG of each screen it shows to DIR ("snapshots" by default): the first tab, then a
// short tour through the other tabs (unless --no-tour). --first-frame stops after the first
// picture (cold-start measurements). --api sets the API server's address (the same as
// APP_API_BASE_URL).
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/UIViewController+Vk.h"
#include "app/program/DesktopServices.h"
#include "app/program/ProgramClasses.h"
#include "kit/core/VkPerformance.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/render/ViewRenderer.h"
#include "platform/render/WindowHost.h"
#include "platform/services/Services.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/ViewAnimator.h"

namespace {

struct Options {
    std::string api;
    std::string snapshotDir;
    bool snapshot = false;
    bool firstFrame = false;
    bool tour = true;
    pf::ScreenProfile profile = pf::ScreenProfile::phone47();
};

int usage() {
    std::fprintf(stderr,
                 "usage: reward-app [--api URL] [--snapshot DIR] [--first-frame] [--no-tour] "
                 "[--profile 3.5|4|4.7|5.5]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--api") {
            if (!next(o.api)) return false;
        } else if (arg == "--snapshot") {
            if (!next(o.snapshotDir)) return false;
            o.snapshot = true;
        } else if (arg == "--first-frame") {
            o.firstFrame = true;
        } else if (arg == "--no-tour") {
            o.tour = false;
        } else if (arg == "--profile") {
            std::string p;
            if (!next(p)) return false;
            if (p == "3.5") o.profile = pf::ScreenProfile::phone35();
            else if (p == "4") o.profile = pf::ScreenProfile::phone4();
            else if (p == "4.7") o.profile = pf::ScreenProfile::phone47();
            else if (p == "5.5") o.profile = pf::ScreenProfile::phone55();
            else return false;
        } else {
            return false;
        }
    }
    return true;
}

// The screen the user looks at: what is presented, else the selected tab's top screen.
pf::UIViewController* visibleScreen(pf::UIWindow& window) {
    pf::UIViewController* top = window.topmostViewController();
    for (int depth = 0; top && depth < 8; ++depth) {
        if (auto* tabs = dynamic_cast<app::MoxTabBarController*>(top)) top = tabs->selectedViewController();
        else if (auto* nav = dynamic_cast<pf::UINavigationController*>(top)) top = nav->topViewController();
        else break;
    }
    return top;
}

// Writes a picture each time another screen has settled on screen.
class ScreenRecorder {
public:
    ScreenRecorder(std::shared_ptr<pf::UIWindow> window, std::string folder, bool stopAfterFirst)
        : m_window(std::move(window)), m_folder(std::move(folder)), m_stopAfterFirst(stopAfterFirst) {}

    void frame(double now) {
        pf::UIWindow::layoutAllWindows();
        pf::UIViewController* screen = visibleScreen(*m_window);
        if (screen != m_pending) {
            m_pending = screen;
            m_since = now;
            return;
        }
        // Written once the screen has stayed a few frames, nothing moves any more, its pictures
        // have come and the screen does not say it is still loading.
        // A cold-start measure takes the first frame that shows the data, fades still running.
        if (!screen || screen == m_written || now - m_since < 0.05 || loading(*screen)) return;
        if (!m_stopAfterFirst && animating(*m_window)) return;
        m_written = screen;
        write(screen->className());
        // The measure ends with the picture: the process leaves without tearing down what it built.
        if (m_stopAfterFirst) std::_Exit(0);
        if (m_count == 1 && afterFirst) afterFirst();
    }

    // Writes the window now under the name.
    void write(const std::string& name) {
        char number[32];
        std::snprintf(number, sizeof number, "%02d-", ++m_count);
        const std::string path = (std::filesystem::path(m_folder) / (number + name + ".png")).string();
        if (pf::render::writePng(*m_window, path)) std::printf("%s\n", path.c_str());
        else std::fprintf(stderr, "reward-app: cannot write %s\n", path.c_str());
        std::fflush(stdout);
    }

    // Runs once the first picture is written (the tour starts from there).
    std::function<void()> afterFirst;

private:
    static bool loading(pf::UIViewController& screen) {
        if (pf::viewImageLoader().downloadCount() > 0) return true;
        return screen.respondsToSelector("isReadyForSnapshot") && !screen.send("isReadyForSnapshot").boolValue();
    }
    static bool animating(pf::UIView& view) {
        if (view.hasRunningAnimations()) return true;
        for (const auto& sub : view.subviews())
            if (animating(*sub)) return true;
        return false;
    }
    std::shared_ptr<pf::UIWindow> m_window;
    std::string m_folder;
    bool m_stopAfterFirst;
    pf::UIViewController* m_pending = nullptr;
    pf::UIViewController* m_written = nullptr;
    double m_since = 0;
    int m_count = 0;
};

#if REWARD_APP_WITH_HOME
pf::UIView* findById(pf::UIView& view, std::string_view id) {
    if (view.accessibilityIdentifier() == id) return &view;
    for (const auto& sub : view.subviews())
        if (pf::UIView* found = findById(*sub, id)) return found;
    return nullptr;
}

// The home tab: its launch advertisement skipped, then the data under it, then scrolled down to
// the task cards. Answers the time after the last step.
double tourHome(const std::shared_ptr<app::AppDelegate>& delegate, const std::shared_ptr<ScreenRecorder>& recorder,
                double at) {
    auto& loop = pf::RunLoop::main();
    auto window = delegate->window;
    loop.performAfter(at, [window] {
        if (auto* skip = dynamic_cast<pf::UIControl*>(findById(*window, "launchad.skip")))
            skip->sendActionsForControlEvents(pf::UIControlEventTouchUpInside);
    });
    loop.performAfter(at + 0.6, [window, recorder] {
        recorder->write("MainViewController-data");
        if (auto* table = dynamic_cast<pf::UIScrollView*>(findById(*window, "home.table")))
            table->setContentOffset(
                pf::CGPoint(0, std::max<pf::CGFloat>(0, table->contentSize().height - table->bounds().height())));
    });
    loop.performAfter(at + 1.0, [recorder] { recorder->write("MainViewController-tasks"); });
    return at + 1.4;
}
#endif
pf::UIView* findByIdentifier(pf::UIView& root, std::string_view id) {
    if (root.accessibilityIdentifier() == id) return &root;
    for (const auto& sub : root.subviews())
        if (pf::UIView* found = findByIdentifier(*sub, id)) return found;
    return nullptr;
}

// The mall's part of the tour: the mall tab, then the detail of its first goods row, opened as
// a tap on the row opens it. Answers the time after its steps.
double tourMall(const std::shared_ptr<app::AppDelegate>& delegate, double at) {
    constexpr int kMallTab = 2;
    auto& loop = pf::RunLoop::main();
    loop.performAfter(at, [delegate] {
        auto tabs = delegate->viewController();
        if (tabs && kMallTab < static_cast<int>(tabs->tabBar()->items().size()))
            tabs->tabBar()->items()[kMallTab]->sendActionsForControlEvents(pf::UIControlEventTouchDown);
    });
    loop.performAfter(at + 0.8, [delegate] {
        auto tabs = delegate->viewController();
        auto* nav = tabs ? dynamic_cast<pf::UINavigationController*>(tabs->selectedViewController()) : nullptr;
        pf::UIViewController* top = nav ? nav->topViewController() : nullptr;
        auto* table = top && top->isViewLoaded()
                          ? dynamic_cast<pf::UITableView*>(findByIdentifier(*top->viewIfLoaded(), "mall.goods"))
                          : nullptr;
        auto rows = table ? table->tableDelegate.lock() : nullptr;
        if (rows && table->numberOfSections() > 0 && table->numberOfRowsInSection(0) > 0)
            rows->didSelectRowAtIndexPath(*table, {0, 0});
    });
    return at + 1.6;
}

// The screens no tab opens, opened by class name on the selected tab: the earn-coins activity
// list, then the older home screen, closed and then with its rankings page open.
double tourByName(const std::shared_ptr<app::AppDelegate>& delegate, const std::shared_ptr<ScreenRecorder>& recorder,
                  double at) {
    auto& loop = pf::RunLoop::main();
    auto topNav = [delegate]() -> pf::UINavigationController* {
        auto tabs = delegate->viewController();
        return tabs ? dynamic_cast<pf::UINavigationController*>(tabs->selectedViewController()) : nullptr;
    };
    auto open = [topNav](const char* name) {
        if (pf::UINavigationController* nav = topNav()) {
            nav->popToRootViewControllerAnimated(false);
            if (pf::UIViewController* top = nav->topViewController()) vk::pushVC(*top, name);
        }
    };
    loop.performAfter(at, [open] { open("EarnCOINSVC"); });
    loop.performAfter(at + 1.0, [recorder] { recorder->write("EarnCOINSVC"); });
    loop.performAfter(at + 1.2, [open] { open("HomeVC"); });
    loop.performAfter(at + 2.2, [recorder, delegate] {
        recorder->write("HomeVC");
        if (auto* menu = dynamic_cast<pf::UIControl*>(findByIdentifier(*delegate->window, "homevc.menu.1")))
            menu->sendActionsForControlEvents(pf::UIControlEventTouchUpInside);
    });
    loop.performAfter(at + 3.2, [recorder] { recorder->write("HomeVC-rankings"); });
    loop.performAfter(at + 3.4, [delegate] {
        if (auto* menu = dynamic_cast<pf::UIControl*>(findByIdentifier(*delegate->window, "homevc.menu.0")))
            menu->sendActionsForControlEvents(pf::UIControlEventTouchUpInside);
    });
    loop.performAfter(at + 4.2, [recorder] { recorder->write("HomeVC-pot"); });
    return at + 4.4;
}

int runHeadless(const std::shared_ptr<app::AppDelegate>& delegate, const Options& o) {
    const std::string folder = o.snapshotDir.empty() ? "snapshots" : o.snapshotDir;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "reward-app: cannot create %s\n", folder.c_str());
        return 1;
    }
    auto& loop = pf::RunLoop::main();
    auto recorder = std::make_shared<ScreenRecorder>(delegate->window, folder, o.firstFrame);
    loop.addFrameObserver([recorder](double now) { recorder->frame(now); });
    if (!o.firstFrame) {
        // The tour starts once the first screen has been written with its data.
        recorder->afterFirst = [delegate, recorder, tour = o.tour] {
            auto& loop = pf::RunLoop::main();
            double at = 0.3;
            if (tour) {
#if REWARD_APP_WITH_HOME
                at = tourHome(delegate, recorder, at);
#endif
                // Each tab in turn, through the bar as a tap would go (the fourth passes the gate).
                for (int tab = 1; tab < app::kTabCount; ++tab, at += 0.8) {
                    loop.performAfter(at, [delegate, tab] {
                        auto tabs = delegate->viewController();
                        if (tabs && static_cast<std::size_t>(tab) < tabs->tabBar()->items().size())
                            tabs->tabBar()->items()[static_cast<std::size_t>(tab)]->sendActionsForControlEvents(
                                pf::UIControlEventTouchDown);
                    });
                }
                at = tourMall(delegate, at);
                at = tourByName(delegate, recorder, at);
            }
            loop.performAfter(at + 0.4, [] { pf::RunLoop::main().stop(); });
        };
    }
    // Bound the run even if the first screen never settles.
    loop.performAfter(o.firstFrame ? 10 : 120, [] { pf::RunLoop::main().stop(); });
    loop.run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    if (!options.api.empty()) setenv(vk::VkPerformance::kApiBaseVariable, options.api.c_str(), 1);
    const bool headless = options.snapshot || options.firstFrame || !pf::render::WindowHost::displayAvailable();
    if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    pf::UIScreen::setMainProfile(options.profile);
    program::registerAllClasses();
    pf::ViewAnimator::ensureFrameDriver();

    // The platform's entry: the delegate is made from its class name.
    const pf::Class* delegateClass = pf::Class::named("AppDelegate");
    auto delegate = delegateClass ? std::dynamic_pointer_cast<app::AppDelegate>(delegateClass->create()) : nullptr;
    if (!delegate) return 1;
    pf::UIApplication::sharedApplication()->delegate = delegate;
    program::installDesktopServices();
    if (!delegate->didFinishLaunchingWithOptions(pf::Dict())) return 1;

    if (headless) return runHeadless(delegate, options);
    pf::render::WindowHost host(delegate->window);
    host.show();
    return host.exec();
}
