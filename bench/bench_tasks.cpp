// The task centre's costs, each against a baseline measured in the same run:
//   - one frame (scroll, layout refilling rows with cards, painting at scale 2) of a task page
//     scrolled to its middle, 10,000 tasks against 20;
//   - one page of 20 tasks arriving (parsing, mapping, paging, grid reload and layout) on a
//     list of 10,000 against a list of 20;
//   - building and laying out a description page of 500 items (one picture in ten) against 50;
//   - opening a chat (mapping, measuring every row once, first frame) of 10,000 messages
//     against 100, and one scrolled frame of that chat against 20 messages;
//   - scaling a 3000 x 4000 picture to 320 wide and encoding it as PNG, against the same
//     scaling and encoding done by Qt alone.
// The plain benchmarks give the absolute times; the ratio cases (BenchRatio.h) interleave the
// two sides round by round in CPU time and print each ratio with its goal after the runs.
// Measure in a Release build.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/ApiRequest.h"
#include "app/AppClasses.h"
#include "app/PersonVC.h"
#include "bench/BenchRatio.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tasks/DetailPage.h"
#include "tasks/SendMessageVC.h"
#include "tasks/TaskClasses.h"
#include "tasks/TaskCollectionViewCell.h"
#include "tasks/TaskRecords.h"
#include "tasks/TaskViewController.h"

using namespace pf;

namespace {

// A window of its own on the main run loop of the benchmark. The first scene sets the process
// up; the scenes of a ratio's two sides live side by side on the same loop.
struct Scene {
    std::shared_ptr<UIWindow> window;
    Scene() {
        static const bool once = [] {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            // Requests the screens send go nowhere (a closed loopback port) and fail at once.
            setenv("APP_API_BASE_URL", "http://127.0.0.1:9", 1);
            RunLoop::installMain(std::make_shared<ManualClock>());
            UIScreen::setMainProfile(ScreenProfile::phone47());
            app::registerAppClasses();
            tasks::registerTaskClasses();
            return true;
        }();
        (void)once;
        window = std::make_shared<UIWindow>();
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
};

// A painting target at scale 2 the size of a window. Image contexts stack, so a target made for
// a ratio's side stays for the whole run (a later End would pop another side's context).
CGContext& paintTarget(const UIWindow& window) {
    UIGraphicsBeginImageContextWithOptions(window.bounds().size, true, 2);
    return *UIGraphicsGetCurrentContext();
}

void paintWindow(UIWindow& window, CGContext& ctx) {
    window.layoutIfNeeded();
    render::paintTree(window, ctx);
}

std::string taskJson(std::size_t id) {
    return R"({"id":")" + std::to_string(id) + R"(","typeid":"1","award_count":)" + std::to_string(id % 90 + 10) +
           R"(,"picurl":"","totalcount":100,"detail":[]})";
}
// Hands a reply to a screen's handler as the request road does: read as JSON once, with its bytes.
template <class Handle>
void handOver(const Bytes& reply, Handle handle) {
    const Value read = json::parse(reply);
    handle(app::ApiReply{reply, read});
}

Bytes pageBytes(std::size_t count, std::size_t firstId) {
    std::string out = R"({"data":[)";
    for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + taskJson(firstId + i);
    out += "]}";
    return Bytes(out.begin(), out.end());
}

// A task page holding `count` tasks, its grid on screen.
struct TaskPage {
    Scene scene;
    std::shared_ptr<tasks::TaskViewController> page = make<tasks::TaskViewController>();
    std::shared_ptr<UITableView> table;
    explicit TaskPage(std::size_t count) {
        table = make<UITableView>(scene.window->bounds(), UITableViewStyle::Plain);
        table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        table->registerClass<UITableViewCell>(tasks::TaskCardGrid::kCellIdentifier);
        page->taskTableview = table;
        table->setDataSource(page);
        table->setDelegate(page);
        scene.window->addSubview(table);
        handOver(pageBytes(count, 1), [&](const app::ApiReply& reply) { page->pageArrived({2, 0}, reply); });
        scene.window->layoutIfNeeded();
    }
};

// One frame of a task page scrolled to its middle: back and forth a row's height each way, so
// rows are refilled, laid out and painted.
struct TaskPageFrame {
    TaskPage tp;
    CGContext& ctx;
    CGFloat middle;
    int step = 0;
    explicit TaskPageFrame(std::size_t count)
        : tp(count), ctx(paintTarget(*tp.scene.window)),
          middle(tp.table->contentSize().height / 2 - tp.table->bounds().height() / 2) {}
    void run() {
        tp.table->setContentOffset({0, middle + ((step++ % 2) ? 160.0 : -160.0)});
        paintWindow(*tp.scene.window, ctx);
        benchmark::ClobberMemory();
    }
};

// One page of 20 tasks arriving on a list holding `held`; `prepare` takes the last page off
// again (untimed), so every run appends to the same list.
struct TaskPageAppend {
    TaskPage tp;
    std::size_t held;
    Bytes page;
    explicit TaskPageAppend(std::size_t held) : tp(held), held(held), page(pageBytes(20, held + 1)) {}
    void prepare() {
        while (tp.page->taskList.size() > held) tp.page->taskList.removeAt(tp.page->taskList.size() - 1);
    }
    void run() {
        handOver(page, [&](const app::ApiReply& reply) { tp.page->pageArrived({2, 0}, reply); });
        tp.scene.window->layoutIfNeeded();
        benchmark::ClobberMemory();
    }
};

// A description page of `items` detail items (one picture in ten, already in the image loader's
// memory) built, loaded and laid out as a table's footer.
struct DetailPageLoad {
    Scene scene;
    Array detail;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<tasks::DetailPage> detailPage = tasks::DetailPage::create();
    explicit DetailPageLoad(std::size_t items) {
        auto picture = UIImage::imageWithColor(*UIColor::lightGrayColor(), {640, 360});
        for (std::size_t i = 0; i < items; ++i) {
            if (i % 10 == 9) {
                const std::string url = "http://pictures.invalid/p" + std::to_string(i) + ".png";
                viewImageLoader().store(url, picture, {}, false);  // in memory: no network
                detail.push(Value(Dict{{"type", 1}, {"content", url}}));
            } else {
                detail.push(Value(Dict{{"type", 0}, {"content", "第" + std::to_string(i) + "段：任务说明文字，按步骤完成。"}}));
            }
        }
        table = make<UITableView>(scene.window->bounds(), UITableViewStyle::Plain);
        scene.window->addSubview(table);
    }
    void run() {
        detailPage->show(*table, Value(detail));
        RunLoop::main().runUntilIdle();
        scene.window->layoutIfNeeded();
        if (!detailPage->isLoaded()) std::abort();
        benchmark::DoNotOptimize(detailPage->measuredHeight());
    }
};

Bytes chatBytes(std::size_t count) {
    std::string out = R"({"data":[)";
    for (std::size_t i = 0; i < count; ++i) {
        out += std::string(i ? "," : "") + R"({"type":")" + (i % 2 ? "1" : "2") + R"(","content":")" +
               (i % 3 ? std::string("好的，收到") : std::string("截图不清晰，请重新上传关注成功以后的页面，并确认昵称一致。")) +
               std::to_string(i) + R"(","time":"2016-06-16 09:00:00"})";
    }
    out += "]}";
    return Bytes(out.begin(), out.end());
}

struct Chat {
    Scene scene;
    std::shared_ptr<tasks::SendMessageVC> chat;
    Chat() {
        chat = std::dynamic_pointer_cast<tasks::SendMessageVC>(Class::named("SendMessageVC")->create());
        chat->view()->setFrame(scene.window->bounds());
        scene.window->addSubview(chat->view());
        scene.window->layoutIfNeeded();
    }
};

// A chat of `count` messages arriving: mapped, every row measured once, the first frame painted.
struct ChatOpen {
    Chat c;
    Bytes reply;
    CGContext& ctx;
    explicit ChatOpen(std::size_t count) : reply(chatBytes(count)), ctx(paintTarget(*c.scene.window)) {}
    void run() {
        handOver(reply, [&](const app::ApiReply& read) { c.chat->conversationArrived(read); });
        paintWindow(*c.scene.window, ctx);
        benchmark::ClobberMemory();
    }
};

// One frame of a chat of `count` messages scrolled around its middle.
struct ChatFrame {
    Chat c;
    std::shared_ptr<UITableView> table;
    CGContext& ctx;
    CGFloat middle = 0;
    int step = 0;
    explicit ChatFrame(std::size_t count) : ctx(paintTarget(*c.scene.window)) {
        handOver(chatBytes(count), [&](const app::ApiReply& reply) { c.chat->conversationArrived(reply); });
        table = c.chat->tableView.lock();
        c.scene.window->layoutIfNeeded();
        middle = std::max<CGFloat>(0, table->contentSize().height / 2 - table->bounds().height() / 2);
    }
    void run() {
        table->setContentOffset({0, std::max<CGFloat>(0, middle + ((step++ % 2) ? 120.0 : -120.0))});
        paintWindow(*c.scene.window, ctx);
        benchmark::ClobberMemory();
    }
};

// A 3000 x 4000 photo-like picture (a gradient with noise, so PNG has work to do).
ImagePixels photoPixels() {
    ImagePixels p;
    p.width = 3000;
    p.height = 4000;
    p.bytesPerRow = static_cast<std::size_t>(p.width) * 4;
    p.hasAlpha = false;
    p.bytes.resize(p.bytesPerRow * static_cast<std::size_t>(p.height));
    std::uint32_t seed = 1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            std::uint8_t* px = p.bytes.data() + static_cast<std::size_t>(y) * p.bytesPerRow + static_cast<std::size_t>(x) * 4;
            px[0] = static_cast<std::uint8_t>((x * 255 / p.width + (seed >> 28)) & 0xFF);
            px[1] = static_cast<std::uint8_t>((y * 255 / p.height + (seed >> 29)) & 0xFF);
            px[2] = static_cast<std::uint8_t>(((x + y) / 28 + (seed >> 30)) & 0xFF);
            px[3] = 255;
        }
    return p;
}

// The upload's scaling: 320 points wide and PNG, through our picture code.
struct ScaleOurs {
    Scene scene;
    UIImagePtr original = imageWithPixels(photoPixels(), 1);
    std::size_t pngBytes = 0;
    void run() {
        auto scaled = app::PersonVC::imageWithImageSimple(original, {320, 480});
        const Bytes png = scaled->pngData();
        pngBytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
};

// The same scaling and encoding done by Qt alone.
struct ScaleQtAlone {
    Scene scene;
    ImagePixels pixels = photoPixels();
    QImage original{pixels.bytes.data(), pixels.width, pixels.height, static_cast<qsizetype>(pixels.bytesPerRow),
                    QImage::Format_RGB32};
    void run() {
        const int height = static_cast<int>(std::lround(4000.0 * 320 / 3000));
        const QImage scaled = original.scaled(320, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        scaled.save(&buffer, "PNG");
        benchmark::DoNotOptimize(bytes.data());
    }
};

// ----- plain benchmarks: absolute times -----

template <class Work>
void runPlain(benchmark::State& state, Work& work) {
    for (auto _ : state) work.run();
}

void BM_TaskPageFrame(benchmark::State& state) {
    TaskPageFrame work(static_cast<std::size_t>(state.range(0)));
    runPlain(state, work);
}

void BM_TaskPageAppend(benchmark::State& state) {
    TaskPageAppend work(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        work.run();
        state.PauseTiming();
        work.prepare();
        state.ResumeTiming();
    }
}

void BM_DetailPage(benchmark::State& state) {
    DetailPageLoad work(static_cast<std::size_t>(state.range(0)));
    runPlain(state, work);
}

void BM_ChatOpen(benchmark::State& state) {
    ChatOpen work(static_cast<std::size_t>(state.range(0)));
    runPlain(state, work);
}

void BM_ChatFrame(benchmark::State& state) {
    ChatFrame work(static_cast<std::size_t>(state.range(0)));
    runPlain(state, work);
}

void BM_ScaleProof(benchmark::State& state) {
    ScaleOurs work;
    runPlain(state, work);
    state.counters["png_bytes"] = static_cast<double>(work.pngBytes);
}

void BM_ScaleQtAlone(benchmark::State& state) {
    ScaleQtAlone work;
    runPlain(state, work);
}

// ----- ratios -----

// A side whose work is built when its case first runs, so a filter that skips the case builds
// nothing; it lives until the end of the run (see paintTarget).
template <class Work>
benchratio::Side side(std::function<std::unique_ptr<Work>()> make, double units = 1) {
    auto work = std::make_shared<std::unique_ptr<Work>>();
    auto built = [work, make]() -> Work& {
        if (!*work) *work = make();
        return **work;
    };
    benchratio::Side out{.run = [built] { built().run(); }, .units = units};
    if constexpr (requires(Work& w) { w.prepare(); }) out.prepare = [built] { built().prepare(); };
    return out;
}

template <class Work, class... Args>
std::function<std::unique_ptr<Work>()> maker(Args... args) {
    return [=] { return std::make_unique<Work>(args...); };
}

// The painting cases count the process's CPU time: Qt may hand picture work to its own threads.
void addRatios() {
    using benchratio::Clock;
    benchratio::add({.name = "Ratio_TaskPageFrame_10000_vs_20",
                     .title = "task page frame, 10,000 tasks against 20",
                     .measured = side(maker<TaskPageFrame>(std::size_t{10000})),
                     .baseline = side(maker<TaskPageFrame>(std::size_t{20})),
                     .goal = 1.2,
                     .clock = Clock::Process});
    benchratio::add({.name = "Ratio_TaskPageAppend_10000_vs_20",
                     .title = "one page of 20 tasks appended, to 10,000 against to 20",
                     .measured = side(maker<TaskPageAppend>(std::size_t{10000})),
                     .baseline = side(maker<TaskPageAppend>(std::size_t{20})),
                     .goal = 2});
    benchratio::add({.name = "Ratio_DetailPage_500_vs_50",
                     .title = "description page, 500 items against 50",
                     .measured = side(maker<DetailPageLoad>(std::size_t{500})),
                     .baseline = side(maker<DetailPageLoad>(std::size_t{50})),
                     .goal = 11,
                     .clock = Clock::Process});
    benchratio::add({.name = "Ratio_ChatOpen_10000_vs_100",
                     .title = "chat open, per message, 10,000 messages against 100",
                     .measured = side(maker<ChatOpen>(std::size_t{10000}), 10000),
                     .baseline = side(maker<ChatOpen>(std::size_t{100}), 100),
                     .goal = 1.3,
                     .clock = Clock::Process});
    benchratio::add({.name = "Ratio_ChatFrame_10000_vs_20",
                     .title = "chat frame, 10,000 messages against 20",
                     .measured = side(maker<ChatFrame>(std::size_t{10000})),
                     .baseline = side(maker<ChatFrame>(std::size_t{20})),
                     .goal = 1.2,
                     .clock = Clock::Process});
    benchratio::add({.name = "Ratio_ScaleProof_vs_QtAlone",
                     .title = "scale 3000x4000 to 320 wide and encode PNG, ours against Qt alone",
                     .measured = side(maker<ScaleOurs>()),
                     .baseline = side(maker<ScaleQtAlone>()),
                     .goal = 1.5,
                     .clock = Clock::Process});
}

}  // namespace

BENCHMARK(BM_TaskPageFrame)->Arg(20)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskPageAppend)->Arg(20)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetailPage)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatOpen)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatFrame)->Arg(20)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleProof)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleQtAlone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    addRatios();
    return benchratio::runBenchmarks(argc, argv);
}
