// Reading a goods-list reply: pf::json::parse into dynamic values, against simdjson's own DOM
// parse of the same bytes (the floor our reader stands on). The ratio of the two, per size, is
// what to watch.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>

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

void BM_PfJsonParse(benchmark::State& state) {
    const std::string text = goodsReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pf::Value v = pf::json::parse(text);
        benchmark::DoNotOptimize(v);
        if (v["data"].count() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_SimdjsonDom(benchmark::State& state) {
    const std::string text = goodsReply(static_cast<int>(state.range(0)));
    const simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_PfJsonParse)->Arg(30)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimdjsonDom)->Arg(30)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
