// Laying out one label's text afresh, as a reused cell does for a row it has not shown before:
// texts without emoji against the same texts with emoji, each as a nickname on one line that
// fits, a paragraph wrapped at 200 points, and that paragraph on one line cut with "…".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/ui/TextLayout.h"

using namespace pf;

namespace {

void layOut(benchmark::State& state, const std::string& text, const TextLayoutOptions& options) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto font = UIFont::systemFontOfSize(15);
    for (auto _ : state) benchmark::DoNotOptimize(TextLayout::make(text, *font, options)->size());
}

const std::string kName = "阿明同学的小店";
const std::string kEmojiName = "阿明👍🏽❤️😀🇨🇳";
const std::string kParagraph = "兑换成功，请到“我的奖品”里查看物流信息和兑换码（7日内发货）★";
const std::string kEmojiParagraph = "兑换成功🎉，请到“我的奖品”里查看物流信息👍🏽和兑换码（7日内发货）❤️";
constexpr TextLayoutOptions kLine{.maxWidth = 200, .maxLines = 1, .truncateTail = true};
constexpr TextLayoutOptions kWrapped{.maxWidth = 200};

void BM_Text_Name(benchmark::State& s) { layOut(s, kName, kLine); }
void BM_Text_EmojiName(benchmark::State& s) { layOut(s, kEmojiName, kLine); }
void BM_Text_Wrapped(benchmark::State& s) { layOut(s, kParagraph, kWrapped); }
void BM_Text_EmojiWrapped(benchmark::State& s) { layOut(s, kEmojiParagraph, kWrapped); }
void BM_Text_Cut(benchmark::State& s) { layOut(s, kParagraph, kLine); }
void BM_Text_EmojiCut(benchmark::State& s) { layOut(s, kEmojiParagraph, kLine); }

}  // namespace

BENCHMARK(BM_Text_Name)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Text_EmojiName)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Text_Wrapped)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Text_EmojiWrapped)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Text_Cut)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Text_EmojiCut)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
