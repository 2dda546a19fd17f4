// The mall list. (1) One scrolled frame (offset moves, the table lays out reusing its goods
// cells, the window is painted at scale 2) of the list holding 3,000 goods against the same
// list holding 30, in the same run. (2) One filter choice: the goods request through the
// request road to the fake API server on loopback, 30 goods mapped, the table reloaded and a
// frame painted, against the bare request of the same address (through the request centre,
// and through a kept-alive cpp-httplib client) in the same run.
// The ratio cases (BenchRatio.h) interleave the two sides and print each ratio with its goal;
// the plain benchmarks beside them give the absolute times.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/AppClasses.h"
#include "app/ApiRequest.h"
#include "kit/core/VkPerformance.h"
#include "mall/GoodsPaging.h"
#include "mall/MallClasses.h"
#include "mall/MallViews.h"
#include "mall/ShoppingList.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "bench/BenchRatio.h"
#include "bench/LoopbackApi.h"
#include "tests/support/FakeApiServer.h"

namespace {

struct Environment : LoopbackApi {
    Environment() : LoopbackApi("bench-mall") {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        pf::UIScreen::setMainProfile(pf::ScreenProfile::phone47());
        app::registerAppClasses();
        mall::registerMallClasses();
        setenv(vk::VkPerformance::kApiBaseVariable, server.baseUrl().c_str(), 1);
        app::setApiRequestCentre(centre.get());
    }
    ~Environment() { app::setApiRequestCentre(nullptr); }
};

Environment& env() {
    static Environment e;
    return e;
}

// A window showing the mall list in a 375 x 603 view (the space between the tab's bars).
struct Screen {
    Screen() {
        window = std::make_shared<pf::UIWindow>();
        window->setBackgroundColor(pf::UIColor::whiteColor());
        window->makeKeyAndVisible();
        host = pf::make<pf::UIView>(pf::CGRect{0, 64, 375, 554});
        window->addSubview(host);
        mall::ShoppingListOptions options;
        options.host = host;
        options.barFrame = {0, 0, 375, mall::ShoppingList::kBarHeight};
        const double top = mall::ShoppingList::kBarHeight + mall::ShoppingList::kTableGap;
        options.tableFrame = {0, top, 375, 554 - top};
        list = mall::ShoppingList::create(std::move(options));
        list->loadingShopping();
    }
    void fill(int goods) {
        list->goodList.clear();
        for (int i = 0; i < goods; ++i) {
            auto good = pf::make<mall::GoodModel>();
            good->set("id", pf::Value(i));
            good->set("name", pf::Value("充电宝 " + std::to_string(i) + "号"));
            good->set("title", pf::Value("10000毫安"));
            good->set("point", pf::Value(std::to_string(100 * (i % 20 + 1))));
            good->set("pic", pf::Value(""));
            list->goodList.push_back(good);
        }
        list->shoppingtable->reloadData();
        window->layoutIfNeeded();
    }
    // A frame is painted over the last one: the window's opaque background covers it all, so
    // nothing is cleared first (as renderView does not clear a picture its root covers).
    void paint(pf::CGContext& ctx) {
        window->layoutIfNeeded();
        pf::render::paintTree(*window, ctx);
    }
    std::shared_ptr<pf::UIWindow> window;
    std::shared_ptr<pf::UIView> host;
    std::shared_ptr<mall::ShoppingList> list;
};

void scrolledFrame(benchmark::State& state, int goods) {
    env();
    Screen screen;
    screen.fill(goods);
    pf::UIGraphicsBeginImageContextWithOptions(screen.window->bounds().size, true, 2);
    pf::CGContext* ctx = pf::UIGraphicsGetCurrentContext();
    pf::UITableView& table = *screen.list->shoppingtable;
    double y = 0;
    for (auto _ : state) {
        const double maxY = table.maximumContentOffset().y;
        y = maxY > 0 ? std::fmod(y + 7, maxY) : 0;
        table.setContentOffset({0, y});
        screen.paint(*ctx);
        benchmark::ClobberMemory();
    }
    pf::UIGraphicsEndImageContext();
    state.counters["cells"] = static_cast<double>(table.visibleCells().size());
}

void BM_MallFrame_30Goods(benchmark::State& s) { scrolledFrame(s, 30); }
void BM_MallFrame_3000Goods(benchmark::State& s) { scrolledFrame(s, 3000); }

void pumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        pf::RunLoop::main().waitForPost(5.0);
        pf::RunLoop::main().runOnce();
    }
}

// The filter choice: region "全部地区" (id "0", every goods), so each choice asks for the same
// address, page 1 of 75 goods, and maps 30. The table is laid out for the new rows.
void BM_MallFilterChoice(benchmark::State& state) {
    env();
    Screen screen;
    auto zone = pf::make<mall::ZoneModel>();
    zone->set("name", pf::Value("全部地区"));
    zone->set("id", pf::Value("0"));
    screen.list->zoneList.push_back(zone);
    for (auto _ : state) {
        screen.list->goodList.clear();
        screen.list->chooseAtSection(0, 0);
        pumpUntil([&] { return !screen.list->paging().isFirstPagePending(); });
        if (screen.list->goodList.size() != 30) std::abort();
        screen.window->layoutIfNeeded();
    }
}

// Whether every goods row on screen and every featured box shows its picture.
bool picturesShown(mall::ShoppingList& list) {
    auto shown = [](const std::weak_ptr<pf::UIImageView>& view) {
        auto icon = view.lock();
        return icon && icon->image();
    };
    for (const auto& cell : list.shoppingtable->visibleCells()) {
        auto row = std::dynamic_pointer_cast<mall::ShoppingCell>(cell);
        if (!row || !shown(row->iconImage)) return false;
    }
    return list.headView && std::all_of(list.headView->iconImage.begin(), list.headView->iconImage.end(), shown);
}

// The same filter choice with the window painted, pictures included: the steady state of a user
// choosing filters after the mall's first load, whose pictures (rows and featured boxes) are in
// the image loader's memory since. Painting's share of the main thread's time is kept apart,
// since that is where a slow choice usually goes.
struct PaintedChoice {
    Screen screen;
    pf::CGContext* ctx = nullptr;
    double threadSeconds = 0;
    double paintSeconds = 0;
    PaintedChoice() {
        pf::UIGraphicsBeginImageContextWithOptions(screen.window->bounds().size, true, 2);
        ctx = pf::UIGraphicsGetCurrentContext();
        // The mall's first load: the filter lists (the fake server's first region is "全部地区",
        // id "0"), the featured goods and the first page.
        screen.list->shoppingData(pf::Value("1"));
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pumpUntil([&] {
            if (std::chrono::steady_clock::now() > limit) std::abort();  // the pictures never came
            screen.window->layoutIfNeeded();
            return picturesShown(*screen.list);
        });
        run();
        if (!picturesShown(*screen.list)) std::abort();  // a choice shows them from memory
        threadSeconds = paintSeconds = 0;
    }
    void run() {
        const double start = benchratio::cpuSeconds(benchratio::Clock::Thread);
        screen.list->goodList.clear();
        screen.list->chooseAtSection(0, 0);
        pumpUntil([&] { return !screen.list->paging().isFirstPagePending(); });
        if (screen.list->goodList.size() != 30) std::abort();
        screen.window->layoutIfNeeded();
        const double painting = benchratio::cpuSeconds(benchratio::Clock::Thread);
        screen.paint(*ctx);
        const double end = benchratio::cpuSeconds(benchratio::Clock::Thread);
        paintSeconds += end - painting;
        threadSeconds += end - start;
    }
};

// The painting's share is reported as "paint_ms".
void BM_MallFilterChoicePainted(benchmark::State& state) {
    env();
    PaintedChoice choice;
    for (auto _ : state) choice.run();
    state.counters["paint_ms"] = benchmark::Counter(choice.paintSeconds * 1000, benchmark::Counter::kAvgIterations);
}

std::string filterPath() {
    mall::GoodsPaging paging;
    paging.choose(mall::GoodsFilter::Zone, pf::Value("0"));
    return mall::GoodsPaging::path(paging.firstPage());
}

// The same address through the request centre, stored as the road stores it.
void BM_CentreRequestSameAddress(benchmark::State& state) {
    auto& e = env();
    const std::string url = app::apiAddress(filterPath());
    for (auto _ : state) {
        bool done = false;
        e.centre->get(
            url, 5, [&](const pf::HttpResponse&, const pf::Bytes& body) {
                benchmark::DoNotOptimize(body.data());
                done = true;
            },
            [&](const pf::HttpResponse&, const pf::HttpError&) { std::abort(); }, true);
        pumpUntil([&] { return done; });
    }
}

// The same address through one kept-alive cpp-httplib client (no worker thread, no store).
void BM_BareHttplibSameAddress(benchmark::State& state) {
    auto& e = env();
    httplib::Client client("127.0.0.1", e.server.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const std::string path = filterPath();
    for (auto _ : state) {
        auto res = client.Get(path);
        if (!res || res->status != 200) std::abort();
        benchmark::DoNotOptimize(res->body.data());
    }
}

// ----- ratios -----

// One scrolled frame of a list holding `goods`, as one side of a ratio.
struct ScrolledList {
    Screen screen;
    pf::CGContext* ctx = nullptr;
    double y = 0;
    explicit ScrolledList(int goods) {
        screen.fill(goods);
        pf::UIGraphicsBeginImageContextWithOptions(screen.window->bounds().size, true, 2);
        ctx = pf::UIGraphicsGetCurrentContext();
    }
    void run() {
        pf::UITableView& table = *screen.list->shoppingtable;
        const double maxY = table.maximumContentOffset().y;
        y = maxY > 0 ? std::fmod(y + 7, maxY) : 0;
        table.setContentOffset({0, y});
        screen.paint(*ctx);
    }
};

// What the ratio cases built, made when a case first runs (so a filter that skips a case builds
// nothing for it) and let go before the environment goes. Image contexts stack, so each side
// keeps its own for the whole run.
struct RatioScenes {
    std::shared_ptr<PaintedChoice> choice;
    std::map<int, std::unique_ptr<ScrolledList>> lists;
    std::unique_ptr<httplib::Client> client;
};
RatioScenes& ratioScenes() {
    static RatioScenes scenes;
    return scenes;
}

benchratio::Side paintedChoiceSide() {
    return {.run = [] {
        auto& choice = ratioScenes().choice;
        if (!choice) {
            env();
            choice = std::make_shared<PaintedChoice>();
        }
        choice->run();
    }};
}

benchratio::Side bareRequestSide() {
    return {.run = [] {
        auto& client = ratioScenes().client;
        if (!client) {
            client = std::make_unique<httplib::Client>("127.0.0.1", env().server.port());
            client->set_keep_alive(true);
            client->set_tcp_nodelay(true);
        }
        auto res = client->Get(filterPath());
        if (!res || res->status != 200) std::abort();
        benchmark::DoNotOptimize(res->body.data());
    }};
}

benchratio::Side scrolledFrameSide(int goods) {
    return {.run = [goods] {
        auto& list = ratioScenes().lists[goods];
        if (!list) {
            env();
            list = std::make_unique<ScrolledList>(goods);
        }
        list->run();
    }};
}

void addRatios() {
    benchratio::add({.name = "Ratio_MallFilterChoicePainted_vs_BareRequest",
                     .title = "mall filter choice, window painted, against a bare kept-alive request",
                     .measured = paintedChoiceSide(),
                     .baseline = bareRequestSide(),
                     .goal = 3,
                     .clock = benchratio::Clock::Process});
    benchratio::add({.name = "Ratio_MallFilterChoicePainted_vs_BareRequest_Busy",
                     .title = "mall filter choice, window painted, against a bare kept-alive request (busy cores)",
                     .measured = paintedChoiceSide(),
                     .baseline = bareRequestSide(),
                     .goal = 3,
                     .clock = benchratio::Clock::Process,
                     .load = benchratio::Load::Busy});
    benchratio::add({.name = "Ratio_MallFrame_3000_vs_30",
                     .title = "mall scrolled frame, 3,000 goods against 30",
                     .measured = scrolledFrameSide(3000),
                     .baseline = scrolledFrameSide(30),
                     .goal = 1.2});
}

}  // namespace

BENCHMARK(BM_MallFrame_30Goods)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MallFrame_3000Goods)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareHttplibSameAddress)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CentreRequestSameAddress)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MallFilterChoice)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MallFilterChoicePainted)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    addRatios();
    return benchratio::runBenchmarks(argc, argv, [] {
        if (const auto& choice = ratioScenes().choice; choice && choice->threadSeconds > 0)
            std::printf("  painting: %.0f%% of the main thread's time in the painted filter choice\n",
                        100 * choice->paintSeconds / choice->threadSeconds);
        ratioScenes() = {};
    });
}
