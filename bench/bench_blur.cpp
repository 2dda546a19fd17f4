// Stack blur of a 1920 x 1080 RGBA picture at radii 5, 20 and 60, against copying the same
// picture twice in the same run (the blur makes two passes over the picture). The blur's cost
// per pixel should not depend on the radius: every radius should stay within a small multiple
// of the copy. Measure in a Release build.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kit/ui/UIImage+Vk.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

std::vector<std::uint8_t> picture() {
    std::vector<std::uint8_t> px(kBytes);
    std::mt19937 rng(1);
    for (auto& b : px) b = static_cast<std::uint8_t>(rng());
    return px;
}

void BM_StackBlur(benchmark::State& state) {
    auto px = picture();
    const unsigned radius = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        vk::applyStackBlurToBuffer(px.data(), kWidth, kHeight, radius);
        benchmark::DoNotOptimize(px.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_StackBlur)->Arg(5)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_CopyTwice(benchmark::State& state) {
    auto src = picture();
    std::vector<std::uint8_t> a(kBytes), b(kBytes);
    for (auto _ : state) {
        std::memcpy(a.data(), src.data(), kBytes);
        benchmark::DoNotOptimize(a.data());
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_CopyTwice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
