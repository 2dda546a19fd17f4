// Mapping a goods-list reply into model records (parse included, as a screen does it), as ratios
// (bench/BenchRatio.h): the cost per good at 100,000 goods against 1,000 (goal 1.3: it stays
// linear), and at 1,000 goods against parsing the same bytes into dynamic values (goal 3).
// BM_ParseOnly and BM_ParseAndMap give the times themselves. Then the object cache: 10,000 saves and reads of a small record, memory level and file level
// measured apart. Measure in a Release build.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchRatio.h"
#include "kit/core/CoreKit.h"
#include "kit/core/NSData+VkJSONHelper.h"
#include "kit/core/VkFileCache.h"
#include "kit/core/VkMemoryCache.h"
#include "kit/core/VkObjectCache.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"
#include "platform/runtime/Record.h"

namespace {

class BenchGood : public pf::Record {
    PF_OBJECT(BenchGood, pf::Record)
};
// The fields the mapper can fill, each given as a name and a type name; the reply's goods carry
// keys such as id, name, price, count, rate, isTop and tags that match these names.
void BenchGood::declareClass(pf::ClassBuilder<BenchGood>& c) {
    c.field("id", "NSString")
        .field("name", "NSString")
        .field("price", "NSString")
        .field("img", "NSString")
        .field("count", "NSNumber")
        .field("rate", "NSNumber")
        .field("isTop", "BOOL")
        .field("tags", "NSArray")
        .field("descriptionIphone", "NSString")
        .field("type", "NSString")
        .field("zone", "NSString");
}

// Builds a JSON reply of `count` goods whose values vary with the index: for i = 0, the id is
// "100000", the price is "100", count is 0 and isTop is true; for i = 7, the price is "107", count
// is 7 and isTop is true again. With count 0, the data array is empty.
pf::Bytes goodsReply(int count) {
    std::string s = R"({"err_des":"","count":)" + std::to_string(count) + R"(,"data":[)";
    for (int i = 0; i < count; ++i) {
        // A comma goes before every good but the first, so the array stays valid JSON.
        if (i) s += ',';
        const std::string id = std::to_string(100000 + i);
        s += R"({"id":")" + id + R"(","name":"商品名称 )" + id + R"( 限时兑换","price":")" +
             std::to_string(100 + i % 900) + R"(","img":"http://example.invalid/goods/)" + id + R"(.png","count":)" +
             std::to_string(i % 50) + R"(,"rate":0.5,"isTop":)" + (i % 7 == 0 ? "true" : "false") +
             R"(,"tags":["热门","新品",")" + std::to_string(i % 13) +
             R"("],"description":"这是一段商品描述，包含一些中文文字和 ASCII text, item )" + id + R"(."})";
    }
    s += "]}";
    return pf::Bytes(s.begin(), s.end());
}

// Parses into dynamic values only, with no records made. Items processed are goods, so the rate
// reads as goods per second.
void BM_ParseOnly(benchmark::State& state) {
    const pf::Bytes bytes = goodsReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pf::Value v = pf::json::parse(bytes);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Parses `bytes` and maps their "data" into BenchGood records, as a screen does.
void parseAndMap(const pf::Bytes& bytes, std::size_t goods) {
    // A parser bound to the reply's "data" key that makes BenchGood records; the count check
    // aborts the run if any good is dropped, so a mapping that loses goods cannot pass for a fast
    // one.
    auto parser = vk::VkJSONParser::objectWithKey("data", &BenchGood::staticClass());
    vk::parseToObjectWithParsers(bytes, {parser});
    if (parser->result().count() != goods) std::abort();
    benchmark::DoNotOptimize(parser);
}

void BM_ParseAndMap(benchmark::State& state) {
    // The class is registered here too, so the case does not depend on main's registration.
    pf::Class::registerClass(BenchGood::staticClass());
    const pf::Bytes bytes = goodsReply(static_cast<int>(state.range(0)));
    for (auto _ : state) parseAndMap(bytes, static_cast<std::size_t>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reply is built once, outside the timed run, and shared by the copies of the closure. Its
// units are the goods, so the two sides of a ratio compare the cost per good.
benchratio::Side mapSide(int goods) {
    auto bytes = std::make_shared<pf::Bytes>(goodsReply(goods));
    return {.run = [bytes, goods] { parseAndMap(*bytes, static_cast<std::size_t>(goods)); },
            .units = static_cast<double>(goods)};
}

// The baseline for mapping: the same bytes, of the same size, parsed with no records made.
benchratio::Side parseSide(int goods) {
    auto bytes = std::make_shared<pf::Bytes>(goodsReply(goods));
    return {.run = [bytes] { benchmark::DoNotOptimize(pf::json::parse(*bytes)); }, .units = static_cast<double>(goods)};
}

void addRatios() {
    // Both sides map the same kind of reply and differ only in size, so a per-good cost that grows
    // with the list shows as a ratio above 1.
    benchratio::add({.name = "Ratio_MapPerGood_100000_vs_1000",
                     .title = "mapping goods to models, per-good cost at 100,000 against 1,000",
                     .measured = mapSide(100000),
                     .baseline = mapSide(1000),
                     .goal = 1.3});
    benchratio::add({.name = "Ratio_MapAgainstParse_1000",
                     .title = "mapping 1,000 goods to models (parse included) against parsing them",
                     .measured = mapSide(1000),
                     .baseline = parseSide(1000),
                     .goal = 3});
}

// Only id, name and count are set; every other field stays empty.
std::shared_ptr<BenchGood> smallRecord(int i) {
    auto g = std::make_shared<BenchGood>();
    g->set("id", std::to_string(i));
    g->set("name", "兑换商品");
    g->set("count", i);
    return g;
}

// Cache operations in each benchmark iteration.
constexpr int kCacheOps = 10000;

// The keys run from 0 to 9,999, so the first iteration adds 10,000 entries and each later one
// overwrites them. The file cache is built but only the memory paths are timed.
void BM_ObjectCacheMemoryLevel(benchmark::State& state) {
    auto cache = vk::VkObjectCache::create(vk::VkMemoryCache::create(), vk::VkFileCache::create("bench"));
    const auto record = pf::Value(smallRecord(1));
    for (auto _ : state) {
        for (int i = 0; i < kCacheOps; ++i) {
            const pf::Value key("KEY_" + std::to_string(i));
            cache->saveToMemory(record, key);
            benchmark::DoNotOptimize(cache->memoryObjectForKey(key));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCacheOps);
}

void BM_ObjectCacheFileLevel(benchmark::State& state) {
    pf::Class::registerClass(BenchGood::staticClass());
    auto cache = vk::VkObjectCache::create(vk::VkMemoryCache::create(), vk::VkFileCache::create("bench"));
    cache->registerObjectClass(&BenchGood::staticClass());
    const auto record = pf::Value(smallRecord(1));
    for (auto _ : state) {
        for (int i = 0; i < kCacheOps; ++i) {
            // Only 100 keys are used, so the same 100 files are rewritten over and over rather
            // than 10,000 being made.
            const pf::Value key("KEY_" + std::to_string(i % 100));
            cache->saveToData(record, key);
            cache->memoryCache()->removeAllObjects();  // force the read from the file
            // A failed read marks the case as an error instead of aborting, so the other cases
            // still run.
            if (!cache->fileObjectForKey(key)) state.SkipWithError("read failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kCacheOps);
}

}  // namespace

BENCHMARK(BM_ParseOnly)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndMap)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectCacheMemoryLevel)->Unit(benchmark::kMillisecond);
// A single iteration: one pass of 10,000 writes to disk and reads back is enough, and more would
// only add to the disk load.
BENCHMARK(BM_ObjectCacheFileLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    // The caches write under a throw-away sandbox, never the user's own folders.
    std::string root = (std::filesystem::temp_directory_path() / "bench-mapping-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string itself, so root then holds the folder it made;
    // without that folder nothing can run.
    if (!mkdtemp(root.data())) return 1;
    setenv(pf::Sandbox::kRootVariable, root.c_str(), 1);
    // The sandbox root must be read again before any cache is made, or the caches would resolve
    // their folders from the old root.
    pf::Sandbox::reloadEnvironment();
    vk::registerCoreKitClasses();
    pf::Class::registerClass(BenchGood::staticClass());
    addRatios();
    const int status = benchratio::runBenchmarks(argc, argv);
    pf::DiskWrites::waitUntilIdle(10);  // a write after the removal would make the folder again
    std::filesystem::remove_all(root);
    return status;
}
