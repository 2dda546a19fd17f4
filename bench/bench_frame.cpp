// One frame of a 375 x 667 screen at scale 2 holding a table: the scroll offset moves, the
// table lays out (reusing cells) and the whole window is painted. Compares a 1,000-row table,
// and a 100,000-row against a 10-row table (rows 67 points high, so both fill the screen).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

using namespace pf;

namespace {

// Rows is both the table's data source and its delegate: `count` sets the number of rows, and
// cells are taken back from the reuse queue under "row", so a new Subtitle cell is made only when
// none is free.
struct Rows : UITableViewDataSource, UITableViewDelegate {
    NSInteger count = 0;
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return count; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "row");
        cell->textLabel()->setText("任务 " + std::to_string(p.row));
        // The reward text cycles every 97 rows, so row 100 reads 奖励 3 金币.
        cell->detailTextLabel()->setText("奖励 " + std::to_string(p.row % 97) + " 金币");
        return cell;
    }
};

void frameBench(benchmark::State& state, NSInteger rows, CGFloat rowHeight) {
    // The last argument 0 keeps a platform already set in the environment; offscreen is only the
    // default.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    RunLoop::installMain(std::make_shared<ManualClock>());
    UIScreen::setMainProfile(ScreenProfile::phone47());
    auto window = std::make_shared<UIWindow>();
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    auto source = std::make_shared<Rows>();
    source->count = rows;
    auto table = std::make_shared<UITableView>(window->bounds(), UITableViewStyle::Plain);
    table->rowHeight = rowHeight;
    table->setDataSource(source);
    table->setDelegate(source);
    window->addSubview(table);
    window->layoutIfNeeded();

    const CGFloat scale = 2;
    // One opaque context at scale 2 is made before the loop and painted into on every frame, so
    // the timed loop allocates no new surface.
    UIGraphicsBeginImageContextWithOptions(window->bounds().size, true, scale);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    CGFloat y = 0;
    for (auto _ : state) {
        const CGFloat maxY = table->maximumContentOffset().y;
        // The offset moves 7 points a frame and wraps at the table's maximum: with maxY 100 it
        // runs 7, 14, …, 98, then 5. When the content fits the screen, maxY is 0 or less and the
        // offset stays 0, which also keeps fmod from dividing by zero.
        y = maxY > 0 ? std::fmod(y + 7, maxY) : 0;
        table->setContentOffset({0, y});
        window->layoutIfNeeded();
        // The window is filled before painting, so every frame starts from the same background.
        ctx->fillRect(window->bounds());
        render::paintTree(*window, *ctx);
        benchmark::ClobberMemory();
    }
    UIGraphicsEndImageContext();
    // The visible cells are read after the last frame, to show how many cells the table kept for
    // its number of rows.
    state.counters["cells"] = static_cast<double>(table->visibleCells().size());
}

void BM_Frame_1000Rows(benchmark::State& s) { frameBench(s, 1000, 44); }
// 667 / 67 is about 10, so at 67 points the 10-row table fills the screen just as the 100,000-row
// one does.
void BM_Frame_10Rows(benchmark::State& s) { frameBench(s, 10, 67); }
void BM_Frame_100000Rows(benchmark::State& s) { frameBench(s, 100000, 67); }

}  // namespace

// Seven repetitions of each frame benchmark, with only their aggregates reported.
BENCHMARK(BM_Frame_1000Rows)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame_10Rows)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame_100000Rows)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
