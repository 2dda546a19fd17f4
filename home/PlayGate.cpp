/*
 * Decides, before every start and every replay, whether the red-envelope game may be presented.
 * `playGame` checks the free rounds left, then the paid flag `isRMBPlayer` and the coin record,
 * and either shows an alert through `showGateAlert` or calls `present`. `present` gives each new
 * game an `again` block that re-enters `playGame`, so one gate serves every round. The static
 * `replay` works only on the game's own paid flag. The gate holds the presenter and the last game
 * weakly, and every callback captures the gate or the game weakly.
 */
#include "home/PlayGate.h"

#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/Utility.h"
#include "home/PalyGameVC.h"

namespace home {

void PlayGate::declareClass(pf::ClassBuilder<PlayGate>&) {}

std::shared_ptr<PlayGate> PlayGate::create(const std::shared_ptr<pf::UIViewController>& presenter) {
    auto gate = pf::make<PlayGate>();
    gate->m_presenter = presenter;
    return gate;
}

// The alert has cancel at index 0 and `other` at index 1, so `onOther` runs only on the other
// button; cancel does nothing.
std::shared_ptr<pf::UIAlertView> showGateAlert(const char* message, const char* other, std::function<void()> onOther) {
    auto alert = pf::make<pf::UIAlertView>(PlayGate::kAlertTitle, message, std::weak_ptr<pf::UIAlertViewDelegate>(),
                                           PlayGate::kCancelTitle, std::vector<std::string>{other});
    alert->handler = [onOther = std::move(onOther)](pf::UIAlertView&, pf::NSInteger index) {
        if (index == 1 && onOther) onOther();
    };
    alert->show();
    return alert;
}

void PlayGate::playGame(bool fromControl) {
    // Free rounds left today; an alert appears only when this is 0 and the paid flag is off, and
    // its pay button reruns the gate with the flag on.
    const long freeRounds = app::Utility::hasPlayAllow();
    std::weak_ptr<PlayGate> weak = weakSelf<PlayGate>();
    if (freeRounds == 0 && !isRMBPlayer) {
        showGateAlert(kNoFreeRoundsText, kPayTitle, [weak] {
            if (auto self = weak.lock()) {
                self->isRMBPlayer = true;
                self->playGame(false);
            }
        });
        return;
    }
    if (isRMBPlayer) {
        // The flag is cleared before the coin check, so a failed check leaves the next start
        // unpaid.
        isRMBPlayer = false;
        const auto record = coinRecord ? coinRecord() : nullptr;
        // With no `coinRecord` or no record the coins count as 0 and fail. For example, a score of
        // 3 shows the alert and 4 passes.
        const long long coins = record ? record->get("score").integerValue() : 0;
        if (coins <= kCoinThreshold) {
            showGateAlert(kNoCoinsText, kEarnTitle, [weak] {
                auto self = weak.lock();
                if (!self) return;
                // The injected tab selector wins; otherwise the application delegate's container
                // is used, and nothing happens when neither exists.
                if (self->selectTab) {
                    self->selectTab(kMallTabIndex);
                } else if (app::AppDelegate* delegate = app::AppDelegate::shared(); delegate && delegate->viewController()) {
                    delegate->viewController()->setSelectedIndex(kMallTabIndex);
                }
            });
            return;
        }
    }
    present(fromControl);
}

void PlayGate::present(bool animated) {
    auto presenter = m_presenter.lock();
    if (!presenter) return;
    auto game = pf::make<PalyGameVC>();
    game->isRMBPlayer = isRMBPlayer;
    std::weak_ptr<PlayGate> weak = weakSelf<PlayGate>();
    // The replay block dismisses the old game without animation and reruns the gate with
    // `fromControl` false, so the next game also appears unanimated.
    game->again = [weak](PalyGameVC& played, bool paid) {
        auto self = weak.lock();
        if (!self) return;
        self->isRMBPlayer = paid;
        played.dismissViewControllerAnimated(false);
        self->playGame(false);
    };
    m_game = game;
    presenter->presentViewController(game, animated);
}

void PlayGate::replay(PalyGameVC& game) {
    // A strong reference keeps the game alive while its own `again` dismisses it.
    auto keep = game.self<PalyGameVC>();
    if (app::Utility::hasPlayAllow() > 0 || game.isRMBPlayer) {
        // The paid flag is read before `again` runs and cleared only afterwards.
        const bool paid = game.isRMBPlayer;
        if (game.again) game.again(game, paid);
        game.isRMBPlayer = false;
        return;
    }
    std::weak_ptr<PalyGameVC> weakGame = keep;
    // The alert holds the game weakly: if the game is gone by the tap, nothing runs.
    showGateAlert(kNoFreeRoundsText, kPayTitle, [weakGame] {
        auto played = weakGame.lock();
        if (!played) return;
        played->isRMBPlayer = true;
        if (played->again) played->again(*played, true);
    });
}

}  // namespace home
