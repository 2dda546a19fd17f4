#pragma once
// The play gate: the test run before every start and every replay of the red-envelope game.
//
// Start (the home tab's game entry, and the older home screen's): with F the free rounds left
// today and P the presenter's paid-round flag,
//   1. F is 0 and P is off: the alert "今天免费机会已经用完，每在玩一次消费5个金币"; "任性" turns P
//      on and runs the gate again, "取消" does nothing.
//   2. P is on: P goes off, then the coin check: a record with 3 coins or fewer (or none) gets
//      the alert "金币不足，是否需要赚金币", whose "赚金币" selects the mall tab (index 2).
//   3. Otherwise a new game is presented (animated when the start came from a control), with
//      its paid flag set to P and its replay block set to: store the game's paid flag as P,
//      close the game without animation, run the gate again.
// Replay (the game's "play again"): with G the game's own paid flag, F above 0 or G on calls
// the replay block at once; otherwise the same free-rounds alert, whose "任性" calls it paid.
//
// The paid decision stays in the client: the play request carries only the token, the type and
// the play code.
#include <cstddef>
#include <functional>
#include <memory>

#include "app/UserRecords.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIViewController.h"

namespace home {

class PalyGameVC;

class PlayGate : public pf::Object {
    PF_OBJECT(PlayGate, pf::Object)
public:
    // A gate that presents the game from `presenter` (held weakly).
    static std::shared_ptr<PlayGate> create(const std::shared_ptr<pf::UIViewController>& presenter);

    // The presenter's paid-round flag (P); off at start.
    bool isRMBPlayer = false;
    // The user record whose coins the coin check reads (the home tab's last re-login or
    // guest-creation record); none when unset.
    std::function<std::shared_ptr<app::CreateguestMolde>()> coinRecord;
    // Selects a tab of the application's tab bar; unset: the application delegate's container.
    std::function<void(std::size_t index)> selectTab;

    // playGame: runs the gate; `fromControl` is whether a sender came with the call.
    void playGame(bool fromControl);
    // The game presented last, while it lives.
    std::shared_ptr<PalyGameVC> presentedGame() const { return m_game.lock(); }

    // The replay command of a game.
    static void replay(PalyGameVC& game);

    static constexpr const char* kAlertTitle = "温馨提示";
    static constexpr const char* kNoFreeRoundsText = "今天免费机会已经用完，每在玩一次消费5个金币";
    static constexpr const char* kNoCoinsText = "金币不足，是否需要赚金币";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kPayTitle = "任性";
    static constexpr const char* kEarnTitle = "赚金币";
    static constexpr std::size_t kMallTabIndex = 2;
    // A record with more than this many coins passes the coin check.
    static constexpr long long kCoinThreshold = 3;

private:
    void present(bool animated);
    std::weak_ptr<pf::UIViewController> m_presenter;
    std::weak_ptr<PalyGameVC> m_game;
};

// Shows an alert with "取消" and one other button; `onOther` runs when the other is tapped.
std::shared_ptr<pf::UIAlertView> showGateAlert(const char* message, const char* other, std::function<void()> onOther);

}  // namespace home
