// reward-app: the application.
//
//   reward-app [--api URL] [--snapshot DIR] [--first-frame] [--no-tour] [--profile 3.5|4|4.7|5.5]
//
// With a display it opens a desktop window of the phone screen profile (375 x 667 points unless
// --profile says otherwise). With no display, or with --snapshot DIR, it runs headless and
// writes a PNG of each screen it shows to DIR ("snapshots" by default): the first tab, then a
// tour (unless --no-tour) through the home tab's data, the other tabs, the task, mall, lottery
// and account screens, a web page and the game, each step once the last screen's picture is
// written. A headless run keeps out of the user's data: it works in a data folder of its own in
// the temporary folder, removed as it ends. --first-frame stops after the first picture
// (cold-start measurements, from an empty data folder). --api sets
// the API server's address (the same as APP_API_BASE_URL). SIGTERM, SIGHUP and SIGINT end it
// as closing its window does, through the quit path, and then by the same signal; a second one
// ends it at once.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ChangePassWordVC.h"
#include "app/MoxTabBarController.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "app/program/Launch.h"
#include "app/program/QuitSignals.h"
#include "app/program/ScreenSettled.h"
#include "app/program/Termination.h"
#include "kit/core/VkPerformance.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/render/ViewRenderer.h"
#include "platform/render/WindowHost.h"
#include "platform/services/Services.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"

namespace {

// The name the user knows the application by (the window's title).
constexpr const char* kApplicationName = "Quillmere";
// The account part of the tour signs in as this sample user (the fake server's sample data
// answers for any name).
constexpr const char* kTourUserName = "13800138000";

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
            else {
                std::fprintf(stderr, "reward-app: unknown screen profile '%s': use 3.5, 4, 4.7 or 5.5\n", p.c_str());
                return false;
            }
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


pf::UIView* findById(pf::UIView& view, std::string_view id) {
    if (view.accessibilityIdentifier() == id) return &view;
    for (const auto& sub : view.subviews())
        if (pf::UIView* found = findById(*sub, id)) return found;
    return nullptr;
}

// Whether the view and every view above it are shown in full (none hidden or faded).
bool fullyShown(const pf::UIView* view) {
    for (; view; view = view->superview())
        if (view->isHidden() || view->alpha() < 1) return false;
    return true;
}

// Writes a picture each time another screen has settled on screen, and tells the tour.
class ScreenRecorder {
public:
    ScreenRecorder(std::shared_ptr<pf::UIWindow> window, std::string folder, bool stopAfterFirst,
                   std::function<void()> written)
        : m_window(std::move(window)),
          m_folder(std::move(folder)),
          m_stopAfterFirst(stopAfterFirst),
          m_writtenHandler(std::move(written)) {}

    void frame(double now) {
        pf::UIWindow::layoutAllWindows();
        pf::UIViewController* screen = visibleScreen(*m_window);
        if (!isScreen(m_pending, screen)) {
            m_pending = weakly(screen);
            m_since = now;
            return;
        }
        // Written once the screen has stayed a few frames, nothing moves any more, its requests
        // and pictures have come, it shows no spinner and does not say it is still loading, and
        // no toast (the last step's included) is left over it. A cold-start measure takes the
        // first frame that shows the data, fades still running.
        if (!screen || isScreen(m_written, screen) || now - m_since < 0.05 || loading(*screen)) return;
        if (!m_stopAfterFirst && !program::windowSettled(*m_window)) return;
        m_written = weakly(screen);
        write(screen->className());
    }

    // The step's time is up: the screen on show is written as it is, should it not have been
    // (a spinner that never stops). Answers whether a picture was written.
    bool writeUnsettled() {
        pf::UIViewController* screen = visibleScreen(*m_window);
        if (!screen || isScreen(m_written, screen)) return false;
        std::fprintf(stderr, "reward-app: %s did not settle in time; written as it is\n", screen->className().c_str());
        m_written = weakly(screen);
        write(screen->className());
        return true;
    }

    // Writes the window now under the name; the tour's next step follows.
    void write(const std::string& name) {
        char number[32];
        std::snprintf(number, sizeof number, "%02d-", ++m_count);
        const std::string path = (std::filesystem::path(m_folder) / (number + name + ".png")).string();
        if (pf::render::writePng(*m_window, path)) std::printf("%s\n", path.c_str());
        else std::fprintf(stderr, "reward-app: cannot write %s\n", path.c_str());
        std::fflush(stdout);
        if (m_writtenHandler) m_writtenHandler();
    }

private:
    // Screens are remembered weakly: a screen opened right after another one closed may take the
    // closed one's memory, and must not pass for the screen whose picture was written already.
    static std::weak_ptr<pf::Object> weakly(pf::UIViewController* screen) {
        return screen ? screen->weak_from_this() : std::weak_ptr<pf::Object>();
    }
    static bool isScreen(const std::weak_ptr<pf::Object>& remembered, pf::UIViewController* screen) {
        const auto held = remembered.lock();
        return held ? held.get() == static_cast<pf::Object*>(screen) : !screen;
    }
    static bool loading(pf::UIViewController& screen) {
        if (pf::viewImageLoader().downloadCount() > 0) return true;
        return screen.respondsToSelector("isReadyForSnapshot") && !screen.send("isReadyForSnapshot").boolValue();
    }
    std::shared_ptr<pf::UIWindow> m_window;
    std::string m_folder;
    bool m_stopAfterFirst;
    std::function<void()> m_writtenHandler;
    std::weak_ptr<pf::Object> m_pending;
    std::weak_ptr<pf::Object> m_written;
    double m_since = 0;
    int m_count = 0;
};

// The tour: steps that each open one screen, run one after the other. The next step runs once
// the picture of the screen that the last one opened has been written (or, should none come,
// after a while), so the tour does not depend on how fast the machine is.
class Tour {
public:
    using Step = std::function<void()>;
    // `timeout`: how long the step may take to open its screen and settle before the tour goes on.
    void add(Step step, double timeout = kStepTimeout) { m_steps.push_back({std::move(step), timeout}); }
    // Asked when a step's time is up whether it wrote a picture then; the next step follows it.
    std::function<bool()> pictureOnTimeOut;
    // A picture was written: the next step follows a moment later.
    void pictureWritten() {
        const std::uint64_t generation = m_generation;
        pf::RunLoop::main().performAfter(kPause, [this, generation] {
            if (generation == m_generation) next();
        });
    }

private:
    static constexpr double kPause = 0.3;        // lets the written screen's own work start
    static constexpr double kStepTimeout = 8.0;  // a step that opens nothing new
    void next() {
        const std::uint64_t generation = ++m_generation;
        if (m_index >= m_steps.size()) {
            pf::RunLoop::main().performAfter(kPause, [] { pf::RunLoop::main().stop(); });
            return;
        }
        const TimedStep& step = m_steps[m_index++];
        step.run();
        pf::RunLoop::main().performAfter(step.timeout, [this, generation] {
            if (generation != m_generation) return;
            if (!pictureOnTimeOut || !pictureOnTimeOut()) next();
        });
    }
    struct TimedStep {
        Step run;
        double timeout;
    };
    std::vector<TimedStep> m_steps;
    std::size_t m_index = 0;
    std::uint64_t m_generation = 0;
};


pf::UINavigationController* tabStack(const std::shared_ptr<app::AppDelegate>& delegate, std::size_t index) {
    auto tabs = delegate->viewController();
    if (!tabs || tabs->viewControllers().size() <= index) return nullptr;
    return dynamic_cast<pf::UINavigationController*>(tabs->viewControllers()[index].get());
}

void selectTab(const std::shared_ptr<app::AppDelegate>& delegate, std::size_t index) {
    auto tabs = delegate->viewController();
    if (tabs && index < tabs->tabBar()->items().size())
        tabs->tabBar()->items()[index]->sendActionsForControlEvents(pf::UIControlEventTouchDown);
}

#if REWARD_APP_WITH_HOME
// The home tab: its launch advertisement skipped, the data under it, then scrolled down to the
// task cards. The screen stays the same, so each step writes its own picture.
void addHomeSteps(Tour& tour, const std::shared_ptr<app::AppDelegate>& delegate,
                  const std::shared_ptr<ScreenRecorder>& recorder) {
    constexpr double kSettle = 0.6;
    auto window = delegate->window;
    tour.add([window, recorder] {
        if (auto* skip = dynamic_cast<pf::UIControl*>(findById(*window, "launchad.skip")))
            skip->sendActionsForControlEvents(pf::UIControlEventTouchUpInside);
        pf::RunLoop::main().performAfter(kSettle, [recorder] { recorder->write("MainViewController-data"); });
    });
    tour.add([window, recorder] {
        if (auto* table = dynamic_cast<pf::UIScrollView*>(findById(*window, "home.table")))
            table->setContentOffset(
                pf::CGPoint{0, std::max<pf::CGFloat>(0, table->contentSize().height - table->bounds().height())});
        pf::RunLoop::main().performAfter(kSettle, [recorder] { recorder->write("MainViewController-tasks"); });
    });
}
#endif

// Each tab in turn, through the bar as a tap would go (the fourth passes the guest gate).
void addTabSteps(Tour& tour, const std::shared_ptr<app::AppDelegate>& delegate) {
    for (std::size_t tab = 1; tab < static_cast<std::size_t>(app::kTabCount); ++tab)
        tour.add([delegate, tab] { selectTab(delegate, tab); });
}

#if REWARD_APP_WITH_TASKS
// The task screens past the tab: from the task centre into the first task's detail with its
// description page, on to its submission page and a sub-task's chat.
void addTaskSteps(Tour& tour, const std::shared_ptr<app::AppDelegate>& delegate) {
    constexpr std::size_t kTaskTab = 1;
    tour.add([delegate] {
        if (auto* nav = tabStack(delegate, kTaskTab)) nav->popToRootViewControllerAnimated(false);
        selectTab(delegate, kTaskTab);
    });
    // The first card of the first page opens the detail, as a tap would.
    tour.add([delegate] {
        auto* nav = tabStack(delegate, kTaskTab);
        if (!nav || nav->viewControllers().empty()) return;
        auto* centre = nav->viewControllers().front().get();
        if (centre->childViewControllers().empty()) return;
        const pf::Value list = centre->childViewControllers().front()->valueForKey("taskList");
        if (list.count() > 0) vk::pushVC(*centre, "TaskDetailVC", list.at(0));
    });
    tour.add([delegate] {
        auto* nav = tabStack(delegate, kTaskTab);
        if (!nav || nav->viewControllers().size() < 2) return;
        auto* detail = nav->topViewController();
        vk::pushVC(*detail, "SumbitTaskVC", detail->valueForKey("detailData"));
    });
    tour.add([delegate] {
        auto* nav = tabStack(delegate, kTaskTab);
        if (!nav || nav->viewControllers().size() < 3) return;
        pf::Dict subTask{{"id", "103"}, {"pic", pf::Array()}};
        vk::pushVC(*nav->topViewController(), "SendMessageVC", pf::Value(subTask));
    });
}
#endif

// Selects a row of the screen's table (found by its identifier) as a tap on the row does.
void selectRow(pf::UIViewController* screen, std::string_view tableId, pf::NSIndexPath path) {
    auto* table = screen && screen->isViewLoaded()
                      ? dynamic_cast<pf::UITableView*>(findById(*screen->viewIfLoaded(), tableId))
                      : nullptr;
    auto rows = table ? table->tableDelegate.lock() : nullptr;
    if (rows && table->numberOfSections() > path.section && table->numberOfRowsInSection(path.section) > path.row)
        rows->didSelectRowAtIndexPath(*table, path);
}

// The mall tab, then the detail of its first goods row, opened as a tap on the row opens it.
void addMallSteps(Tour& tour, const std::shared_ptr<app::AppDelegate>& delegate) {
    constexpr std::size_t kMallTab = 2;
    tour.add([delegate] {
        if (auto* nav = tabStack(delegate, kMallTab)) nav->popToRootViewControllerAnimated(false);
        selectTab(delegate, kMallTab);
    });
    tour.add([delegate] {
        auto* nav = tabStack(delegate, kMallTab);
        selectRow(nav ? nav->topViewController() : nullptr, "mall.goods", {0, 0});
    });
}

// The lottery's screens, opened on the first tab as the home tab's entries open them: the
// daily draw, a prize notice as an article, the notice list and the newbie guide.
void addLotterySteps(Tour& tour, const std::shared_ptr<app::AppDelegate>& delegate) {
    auto openOnHome = [delegate](const char* className, std::function<pf::Value()> parameter) {
        return [delegate, className, parameter] {
            auto tabs = delegate->viewController();
            pf::UINavigationController* nav = tabStack(delegate, 0);
            if (!tabs || !nav || nav->viewControllers().empty()) return;
            tabs->setSelectedIndex(0);
            nav->popToRootViewControllerAnimated(false);
            vk::pushVC(*nav->viewControllers().front(), className, parameter());
        };
    };
    tour.add(openOnHome("EveryDayViewController", [] { return pf::Value(); }));
    tour.add(openOnHome("WebNewVC", [] {
        const pf::Class* notice = pf::Class::named("AwardModel");
        auto record = notice ? notice->create() : nullptr;
        if (!record) return pf::Value();
        record->setValueForKey("publish_id", pf::Value("12"));
        return pf::Value(record);
    }));
    for (const char* screen : {"LotteryVC", "GuideViewController"})
        tour.add(openOnHome(screen, [] { return pf::Value(0); }));
}

// The account screens of a signed-in user: the Mine tab, the profile form, the prize list with
// the detail of its second prize (one that cannot be claimed), and the tasks the user joined.
// A sample user name stands in for a guest meanwhile and is put back as it was afterwards.
void addAccountSteps(Tour& tour, const std::shared_ptr<app::AppDelegate>& delegate) {
    auto previousName = std::make_shared<pf::Value>();
    tour.add([delegate, previousName] {
        *previousName = app::Utility::getUserName();
        if (app::Utility::Itistourists()) app::Utility::saveUsername(pf::Value(kTourUserName));
        if (auto tabs = delegate->viewController()) tabs->setSelectedIndex(app::MoxTabBarController::kMineTabIndex);
    });
    auto open = [delegate](const char* screen) {
        auto tabs = delegate->viewController();
        auto* nav = tabs ? dynamic_cast<pf::UINavigationController*>(tabs->selectedViewController()) : nullptr;
        if (!nav) return;
        nav->popToRootViewControllerAnimated(false);
        vk::pushVC(*nav->topViewController(), screen);
    };
    tour.add([open] { open("PerfectInfo"); });
    tour.add([open] { open("PrizeVC"); });
    tour.add([delegate] { selectRow(visibleScreen(*delegate->window), "prize.table", {0, 1}); });
    // "我参与的任务", the Mine tab's row that opens the task centre.
    tour.add([delegate, previousName] {
        auto tabs = delegate->viewController();
        auto* nav = tabs ? dynamic_cast<pf::UINavigationController*>(tabs->selectedViewController()) : nullptr;
        if (nav) {
            nav->popToRootViewControllerAnimated(false);
            selectRow(nav->topViewController(), "mine.table", {2, 5});
        }
        app::Utility::saveUsername(previousName->isNil() ? pf::Value("") : *previousName);
    });
}

// The account screens, the web page and the game, each opened the way the application opens it;
// over the password form, the toast a guest who confirms it is shown (its box and its shadow).
void addAccountAndGameSteps(Tour& tour, const std::shared_ptr<app::AppDelegate>& delegate,
                            const std::shared_ptr<ScreenRecorder>& recorder) {
    auto pushOnVisible = [delegate](const char* name, pf::Value parameter) {
        return [delegate, name, parameter] {
            if (auto* screen = visibleScreen(*delegate->window)) vk::pushVC(*screen, name, parameter);
        };
    };
    const char* base = std::getenv(vk::VkPerformance::kApiBaseVariable);
    const std::string page = std::string(base ? base : "") + "/howtoplay.php";
    tour.add(pushOnVisible("RegisteredVC", pf::Value("0")));
    tour.add(pushOnVisible("RegisteredVC", pf::Value("1")));
    tour.add(pushOnVisible("ChangePassWordVC", pf::Value()));
    tour.add([recorder] {
        constexpr double kShown = app::ToastView::kFadeDuration + 0.1;  // the box wholly faded in
        app::ToastView::showMessage(pf::Value(app::ChangePassWordVC::kGuestText));
        pf::RunLoop::main().performAfter(kShown, [recorder] { recorder->write("ChangePassWordVC-toast"); });
    });
    tour.add(pushOnVisible("WebVC", pf::Value(page)));
    // The game, presented over the tabs as the home tab presents it.
    tour.add([delegate] {
        const pf::Class* gameClass = pf::Class::named("PalyGameVC");
        auto game = gameClass ? std::dynamic_pointer_cast<pf::UIViewController>(gameClass->create()) : nullptr;
        if (auto tabs = delegate->viewController(); game && tabs) tabs->presentViewController(game, true);
    });
}

// The game's round runs out untouched; its result panel is written once it has come in full.
void addGameResultStep(Tour& tour, const std::shared_ptr<app::AppDelegate>& delegate,
                       const std::shared_ptr<ScreenRecorder>& recorder) {
    constexpr double kPoll = 0.25;
    constexpr double kRoundAndResult = 15.0;  // intro, three seconds, the reply, the envelope opening
    auto wait = std::make_shared<std::function<void(double)>>();
    std::weak_ptr<std::function<void(double)>> weakWait = wait;
    *wait = [delegate, recorder, weakWait](double left) {
        pf::UIView* leave = findById(*delegate->window, "game.leave");
        const bool settled = leave && fullyShown(leave) && !program::animating(*delegate->window);
        if (settled || left <= 0) {
            if (leave) recorder->write("PalyGameVC-result");
            return;
        }
        if (auto again = weakWait.lock())
            pf::RunLoop::main().performAfter(kPoll, [again, left] { (*again)(left - kPoll); });
    };
    tour.add([wait] { (*wait)(kRoundAndResult); }, kRoundAndResult + 1);
}

// The screens no tab opens, opened by class name on the selected tab: the earn-coins activity
// list, then the older home screen, with its rankings and then its savings pot open. Last in
// the tour: the older screen's floating button stays on the window.
void addByNameSteps(Tour& tour, const std::shared_ptr<app::AppDelegate>& delegate,
                    const std::shared_ptr<ScreenRecorder>& recorder) {
    constexpr double kSettle = 0.8;
    auto open = [delegate](const char* name) {
        return [delegate, name] {
            auto tabs = delegate->viewController();
            if (!tabs) return;
            if (tabs->presentedViewController()) tabs->dismissViewControllerAnimated(false, nullptr);
            auto* nav = dynamic_cast<pf::UINavigationController*>(tabs->selectedViewController());
            if (!nav) return;
            nav->popToRootViewControllerAnimated(false);
            if (pf::UIViewController* top = nav->topViewController()) vk::pushVC(*top, name);
        };
    };
    auto tapMenu = [delegate, recorder](const char* id, const char* picture) {
        return [delegate, recorder, id, picture] {
            if (auto* menu = dynamic_cast<pf::UIControl*>(findById(*delegate->window, id)))
                menu->sendActionsForControlEvents(pf::UIControlEventTouchUpInside);
            pf::RunLoop::main().performAfter(kSettle, [recorder, picture] { recorder->write(picture); });
        };
    };
    tour.add(open("EarnCOINSVC"));
    tour.add(open("HomeVC"));
    tour.add(tapMenu("homevc.menu.1", "HomeVC-rankings"));
    tour.add(tapMenu("homevc.menu.0", "HomeVC-pot"));
}

int runHeadless(const std::shared_ptr<app::AppDelegate>& delegate, const Options& o, program::RunDataFolder& data) {
    const std::string folder = o.snapshotDir.empty() ? "snapshots" : o.snapshotDir;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "reward-app: cannot create %s\n", folder.c_str());
        return 1;
    }
    auto& loop = pf::RunLoop::main();
    auto tour = std::make_shared<Tour>();
    // The measure ends with the picture: the process leaves without tearing down what it built,
    // but not without its data folder.
    auto leaveAfterFirst = [&data] {
        data.remove();
        std::_Exit(0);
    };
    auto recorder = std::make_shared<ScreenRecorder>(
        delegate->window, folder, o.firstFrame,
        o.firstFrame ? std::function<void()>(leaveAfterFirst) : [tour] { tour->pictureWritten(); });
    tour->pictureOnTimeOut = [weakRecorder = std::weak_ptr<ScreenRecorder>(recorder)] {
        const auto recorder = weakRecorder.lock();
        return recorder && recorder->writeUnsettled();
    };
    if (!o.firstFrame && o.tour) {
#if REWARD_APP_WITH_HOME
        addHomeSteps(*tour, delegate, recorder);
#endif
        addTabSteps(*tour, delegate);
#if REWARD_APP_WITH_TASKS
        addTaskSteps(*tour, delegate);
#endif
        addMallSteps(*tour, delegate);
        addLotterySteps(*tour, delegate);
        addAccountSteps(*tour, delegate);
        // The game stays presented over the tabs; the screens opened by name close it again.
        addAccountAndGameSteps(*tour, delegate, recorder);
        addGameResultStep(*tour, delegate, recorder);
        addByNameSteps(*tour, delegate, recorder);
    }
    loop.addFrameObserver([recorder](double now) { recorder->frame(now); });
    // Bound the run even if a screen never settles.
    loop.performAfter(o.firstFrame ? 10 : 240, [] { pf::RunLoop::main().stop(); });
    loop.run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before anything else: a signal during start-up is not lost, nor does it end a
    // half-launched program; the program then skips its run and goes down its quit path.
    program::QuitSignals signals;
    Options options;
    if (!parse(argc, argv, options)) return usage();
    if (!options.api.empty()) setenv(vk::VkPerformance::kApiBaseVariable, options.api.c_str(), 1);
    const bool headless = options.snapshot || options.firstFrame || !pf::render::WindowHost::displayAvailable();
    if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The headless tour works in a data folder of its own, never in the user's.
    std::optional<program::RunDataFolder> tourData;
    if (headless) {
        tourData.emplace();
        if (tourData->path().empty()) {
            std::fprintf(stderr, "reward-app: cannot make a data folder for the tour in the temporary folder\n");
            return 1;
        }
        // Without one, Qt makes a runtime folder of its own in the temporary folder and leaves it there.
        if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", tourData->path().c_str(), 1);
    }

    pf::UIScreen::setMainProfile(options.profile);
    const auto delegate = program::launchApplication();
    if (!delegate) return 1;

    int status = 0;
    if (headless) {
        // A run asked to end by a signal stops where it is and lands what it was writing.
        signals.setQuit([] { pf::RunLoop::main().stop(); });
        if (!signals.received()) status = runHeadless(delegate, options, *tourData);
        if (signals.received()) program::terminateApplication(delegate);
        tourData.reset();
    } else {
        pf::render::WindowHost host(delegate->window);
        host.setTitle(kApplicationName);
        host.placeApartFromOtherInstances(pf::Sandbox::kApplicationName);
        // The loop ends however the window goes, or when a signal asks the program to end; a
        // lost display ends the process from within it, so the quit path runs there.
        host.onDisplayLost([delegate] { program::terminateApplication(delegate); });
        signals.setQuit([&host] { host.quit(); });
        if (!signals.received()) {
            host.show();
            status = host.exec();
        }
        signals.setQuit(nullptr);  // the host goes: a signal now only says how the program ends
        program::terminateApplication(delegate);
    }
    if (const int endedBy = signals.received()) program::endBySignal(endedBy);
    return status;
}
