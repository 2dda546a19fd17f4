// Reading a goods-list reply of 30, 1,000 and 100,000 goods: pf::json::parse into dynamic values,
// against simdjson's DOM parse of the same bytes (a parse that builds no values of its own) and
// RapidJSON building its document. The ratios, interleaved in CPU time (bench/BenchRatio.h):
//  - our cost per good at 100,000 goods against ours at 1,000 (goal 1.3: the reader stays
//    linear);
//  - ours against simdjson's DOM at 1,000 and 100,000 goods and against RapidJSON at 1,000, for
//    comparison;
// and BM_ReplyMemory: memory of the value read from 100,000 goods against the text, the peak of
// reading it against the value, and what stays resident once the value is gone.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchRatio.h"
#include "platform/foundation/Json.h"

namespace {

std::string goodsReply(int count) {
    std::string s = R"({"err_des":"","count":)" + std::to_string(count) + R"(,"data":[)";
    for (int i = 0; i < count; ++i) {
        if (i) s += ',';
        const std::string id = std::to_string(100000 + i);
        s += R"({"id":")" + id + R"(","name":"商品名称 )" + id +
             R"( 限时兑换","price":")" + std::to_string(100 + i % 900) +
             R"(","img":"http://example.invalid/goods/)" + id +
             R"(.png","count":)" + std::to_string(i % 50) + R"(,"rate":0.5,"isTop":)" +
             (i % 7 == 0 ? "true" : "false") + R"(,"tags":["热门","新品",")" + std::to_string(i % 13) +
             R"("],"description":"这是一段商品描述，包含一些中文文字和 ASCII text, item )" + id + R"(."})";
    }
    s += "]}";
    return s;
}

const std::string& reply(int count) {
    static std::string small = goodsReply(30), medium = goodsReply(1000), large = goodsReply(100000);
    return count == 30 ? small : count == 1000 ? medium : large;
}

void perGood(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["ns_per_good"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

void BM_PfJsonParse(benchmark::State& state) {
    const std::string& text = reply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pf::Value v = pf::json::parse(text);
        if (v["data"].count() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(v);
    }
    perGood(state, text);
}

void BM_SimdjsonDom(benchmark::State& state) {
    const std::string& text = reply(static_cast<int>(state.range(0)));
    const simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    perGood(state, text);
}

void BM_RapidJsonDocument(benchmark::State& state) {
    const std::string& text = reply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        if (doc.HasParseError() || doc["data"].Size() != static_cast<rapidjson::SizeType>(state.range(0)))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    perGood(state, text);
}

benchratio::Side pfSide(int goods) {
    const std::string& text = reply(goods);
    return {.run = [&text] { benchmark::DoNotOptimize(pf::json::parse(text)); }, .units = static_cast<double>(goods)};
}

benchratio::Side simdjsonSide(int goods) {
    auto padded = std::make_shared<simdjson::padded_string>(reply(goods));
    auto parser = std::make_shared<simdjson::dom::parser>();
    return {.run =
                [padded, parser] {
                    simdjson::dom::element root;
                    if (parser->parse(*padded).get(root)) std::abort();
                    benchmark::DoNotOptimize(root);
                },
            .units = static_cast<double>(goods)};
}

benchratio::Side rapidJsonSide(int goods) {
    const std::string& text = reply(goods);
    return {.run =
                [&text] {
                    rapidjson::Document doc;
                    doc.Parse(text.data(), text.size());
                    benchmark::DoNotOptimize(doc);
                },
            .units = static_cast<double>(goods)};
}

void addRatios() {
    benchratio::add({.name = "Ratio_PerGood_100000_vs_1000",
                     .title = "JSON reading, per-good cost at 100,000 goods against 1,000",
                     .measured = pfSide(100000),
                     .baseline = pfSide(1000),
                     .goal = 1.3});
    benchratio::add({.name = "Ratio_AgainstSimdjsonDom_1000",
                     .title = "JSON reading of 1,000 goods into values against simdjson's DOM parse",
                     .measured = pfSide(1000),
                     .baseline = simdjsonSide(1000)});
    benchratio::add({.name = "Ratio_AgainstSimdjsonDom_100000",
                     .title = "JSON reading of 100,000 goods into values against simdjson's DOM parse",
                     .measured = pfSide(100000),
                     .baseline = simdjsonSide(100000)});
    benchratio::add({.name = "Ratio_AgainstRapidJson_1000",
                     .title = "JSON reading of 1,000 goods into values against RapidJSON's document",
                     .measured = pfSide(1000),
                     .baseline = rapidJsonSide(1000)});
}

// Resident and peak resident memory of the process, in bytes.
struct Resident {
    double current = 0;
    double peak = 0;
};

Resident resident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) r.current = std::stod(line.substr(6)) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) r.peak = std::stod(line.substr(6)) * 1024;
    }
    return r;
}

void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";  // the peak starts again from the current level
}

// One read of the large reply, measured from outside: the value's memory (resident growth while
// it lives), the peak while reading, and the growth left once it is dropped, each in MB and as the
// ratios the goals name.
template <class Parse>
void measureMemory(benchmark::State& state, Parse parse) {
    const std::string& text = reply(100000);
    Resident before, live, after;
    for (auto _ : state) {
        before = resident();
        resetPeak();
        {
            auto value = parse(text);
            live = resident();
            benchmark::DoNotOptimize(value);
        }
        after = resident();
    }
    constexpr double MB = 1024.0 * 1024.0;
    const double liveBytes = live.current - before.current;
    const double peakBytes = live.peak - before.current;
    state.counters["text_MB"] = static_cast<double>(text.size()) / MB;
    state.counters["live_MB"] = liveBytes / MB;
    state.counters["peak_MB"] = peakBytes / MB;
    state.counters["left_MB"] = (after.current - before.current) / MB;
    state.counters["live_per_text"] = liveBytes / static_cast<double>(text.size());
    state.counters["peak_per_live"] = peakBytes / liveBytes;
}

void BM_ReplyMemoryPf(benchmark::State& state) {
    measureMemory(state, [](const std::string& text) { return pf::json::parse(text); });
}

void BM_ReplyMemoryRapidJson(benchmark::State& state) {
    measureMemory(state, [](const std::string& text) {
        auto doc = std::make_unique<rapidjson::Document>();
        doc->Parse(text.data(), text.size());
        return doc;
    });
}

}  // namespace

BENCHMARK(BM_PfJsonParse)->Arg(30)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimdjsonDom)->Arg(30)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJsonDocument)->Arg(30)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
// Memory is measured on a process that has not read the large reply yet, so these come first
// when run alone (--benchmark_filter=Memory); one iteration each.
BENCHMARK(BM_ReplyMemoryPf)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyMemoryRapidJson)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    addRatios();
    return benchratio::runBenchmarks(argc, argv);
}
