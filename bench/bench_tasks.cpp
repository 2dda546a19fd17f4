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
// The ratios are printed after the runs. Measure in a Release build.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/ApiRequest.h"
#include "app/AppClasses.h"
#include "app/PersonVC.h"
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

std::map<std::string, double>& results() {
    static std::map<std::string, double> r;
    return r;
}
void record(benchmark::State& state, const std::string& name, double seconds) {
    if (state.iterations() > 0) results()[name] = seconds / static_cast<double>(state.iterations());
}

struct Scene {
    std::shared_ptr<UIWindow> window;
    Scene() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Requests the screens send go nowhere (a closed loopback port) and fail at once.
        setenv("APP_API_BASE_URL", "http://127.0.0.1:9", 1);
        RunLoop::installMain(std::make_shared<ManualClock>());
        UIScreen::setMainProfile(ScreenProfile::phone47());
        app::registerAppClasses();
        tasks::registerTaskClasses();
        window = std::make_shared<UIWindow>();
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
};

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
        table->separatorStyle = UITableViewCellSeparatorStyle::None;
        table->registerClass<UITableViewCell>(tasks::TaskCardGrid::kCellIdentifier);
        page->taskTableview = table;
        table->setDataSource(page);
        table->setDelegate(page);
        scene.window->addSubview(table);
        handOver(pageBytes(count, 1), [&](const app::ApiReply& reply) { page->pageArrived({2, 0}, reply); });
        scene.window->layoutIfNeeded();
    }
};

void BM_TaskPageFrame(benchmark::State& state) {
    TaskPage tp(static_cast<std::size_t>(state.range(0)));
    const CGFloat middle = tp.table->contentSize().height / 2 - tp.table->bounds().height() / 2;
    UIGraphicsBeginImageContextWithOptions(tp.scene.window->bounds().size, true, 2);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    int step = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Back and forth around the middle, a row's height each way, so rows are refilled.
        tp.table->setContentOffset({0, middle + ((step++ % 2) ? 160.0 : -160.0)});
        tp.scene.window->layoutIfNeeded();
        ctx->fillRect(tp.scene.window->bounds());
        render::paintTree(*tp.scene.window, *ctx);
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    UIGraphicsEndImageContext();
    record(state, "page frame " + std::to_string(state.range(0)), total);
}

void BM_TaskPageAppend(benchmark::State& state) {
    const auto held = static_cast<std::size_t>(state.range(0));
    TaskPage tp(held);
    const Bytes page = pageBytes(20, held + 1);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        handOver(page, [&](const app::ApiReply& reply) { tp.page->pageArrived({2, 0}, reply); });
        tp.scene.window->layoutIfNeeded();
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        for (int i = 0; i < 20; ++i) tp.page->taskList.removeAt(tp.page->taskList.size() - 1);
        state.ResumeTiming();
    }
    record(state, "append to " + std::to_string(held), total);
}

void BM_DetailPage(benchmark::State& state) {
    Scene scene;
    const auto items = static_cast<std::size_t>(state.range(0));
    auto picture = UIImage::imageWithColor(*UIColor::lightGrayColor(), {640, 360});
    Array detail;
    for (std::size_t i = 0; i < items; ++i) {
        if (i % 10 == 9) {
            const std::string url = "http://pictures.invalid/p" + std::to_string(i) + ".png";
            viewImageLoader().store(url, picture, {}, false);  // in memory: no network
            detail.push(Value(Dict{{"type", 1}, {"content", url}}));
        } else {
            detail.push(Value(Dict{{"type", 0}, {"content", "第" + std::to_string(i) + "段：任务说明文字，按步骤完成。"}}));
        }
    }
    auto table = make<UITableView>(scene.window->bounds(), UITableViewStyle::Plain);
    scene.window->addSubview(table);
    auto detailPage = tasks::DetailPage::create();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        detailPage->show(*table, Value(detail));
        RunLoop::main().runUntilIdle();
        scene.window->layoutIfNeeded();
        if (!detailPage->isLoaded()) state.SkipWithError("page did not load");
        benchmark::DoNotOptimize(detailPage->measuredHeight());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    record(state, "detail page " + std::to_string(items), total);
}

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
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<tasks::SendMessageVC> chat;
    Chat() {
        chat = std::dynamic_pointer_cast<tasks::SendMessageVC>(Class::named("SendMessageVC")->create());
        chat->view()->setFrame(scene.window->bounds());
        scene.window->addSubview(chat->view());
        scene.window->layoutIfNeeded();
    }
};

void BM_ChatOpen(benchmark::State& state) {
    Chat c;
    const Bytes reply = chatBytes(static_cast<std::size_t>(state.range(0)));
    UIGraphicsBeginImageContextWithOptions(c.scene.window->bounds().size, true, 2);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        handOver(reply, [&](const app::ApiReply& read) { c.chat->conversationArrived(read); });
        c.scene.window->layoutIfNeeded();
        ctx->fillRect(c.scene.window->bounds());
        render::paintTree(*c.scene.window, *ctx);
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    UIGraphicsEndImageContext();
    record(state, "chat open " + std::to_string(state.range(0)), total);
}

void BM_ChatFrame(benchmark::State& state) {
    Chat c;
    handOver(chatBytes(static_cast<std::size_t>(state.range(0))),
             [&](const app::ApiReply& reply) { c.chat->conversationArrived(reply); });
    auto table = c.chat->tableView.lock();
    c.scene.window->layoutIfNeeded();
    const CGFloat middle = std::max<CGFloat>(0, table->contentSize().height / 2 - table->bounds().height() / 2);
    UIGraphicsBeginImageContextWithOptions(c.scene.window->bounds().size, true, 2);
    CGContext* ctx = UIGraphicsGetCurrentContext();
    int step = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        table->setContentOffset({0, std::max<CGFloat>(0, middle + ((step++ % 2) ? 120.0 : -120.0))});
        c.scene.window->layoutIfNeeded();
        ctx->fillRect(c.scene.window->bounds());
        render::paintTree(*c.scene.window, *ctx);
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    UIGraphicsEndImageContext();
    record(state, "chat frame " + std::to_string(state.range(0)), total);
}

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

void BM_ScaleProof(benchmark::State& state) {
    Scene scene;
    const ImagePixels pixels = photoPixels();
    auto original = imageWithPixels(pixels, 1);
    double total = 0;
    std::size_t size = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto scaled = app::PersonVC::imageWithImageSimple(original, {320, 480});
        const Bytes png = scaled->pngData();
        size = png.size();
        benchmark::DoNotOptimize(png.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["png_bytes"] = static_cast<double>(size);
    record(state, "scale ours", total);
}

void BM_ScaleQtAlone(benchmark::State& state) {
    Scene scene;
    const ImagePixels pixels = photoPixels();
    const QImage original(pixels.bytes.data(), pixels.width, pixels.height, static_cast<qsizetype>(pixels.bytesPerRow),
                          QImage::Format_RGB32);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int height = static_cast<int>(std::lround(4000.0 * 320 / 3000));
        const QImage scaled = original.scaled(320, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        scaled.save(&buffer, "PNG");
        benchmark::DoNotOptimize(bytes.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    record(state, "scale qt", total);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& r = results();
    auto ratio = [&](const char* label, const std::string& a, const std::string& b) {
        if (r.count(a) && r.count(b) && r[b] > 0) std::printf("%-58s %.2fx\n", label, r[a] / r[b]);
    };
    std::printf("\nratios\n");
    ratio("task page frame, 10,000 tasks / 20 tasks (goal <= 1.2)", "page frame 10000", "page frame 20");
    ratio("one page appended, to 10,000 / to 20 (goal <= 2)", "append to 10000", "append to 20");
    ratio("description page, 500 items / 50 items (linear: ~10)", "detail page 500", "detail page 50");
    ratio("chat open, 10,000 messages / 100 (linear: ~100)", "chat open 10000", "chat open 100");
    ratio("chat frame, 10,000 messages / 20 (goal <= 1.2)", "chat frame 10000", "chat frame 20");
    ratio("scale 3000x4000 to 320 + PNG, ours / Qt alone (goal <= 1.5)", "scale ours", "scale qt");
    benchmark::Shutdown();
    return 0;
}
