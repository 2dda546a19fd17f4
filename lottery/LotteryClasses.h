#pragma once
// Makes the lottery's screens, cells and records findable by name. Call after app's
// registration: the screens replace nothing of app's, and navigation by name reaches them.
namespace lottery {

void registerLotteryClasses();

}  // namespace lottery
