#pragma once
// Alert callbacks as blocks, and an alert that dismisses itself after a while. Each setter makes
// the alert its own delegate (replacing any delegate set before) and keeps the block on the
// alert, replacing an earlier one for the same callback. The platform's alert sends every
// callback (present, first-other-button test, clicked, cancel, dismiss) however it is shown.
#include <cstdint>
#include <functional>

#include "platform/ui/UIAlertView.h"

namespace vk {

using AlertBlock = std::function<void(pf::UIAlertView&)>;
using AlertIndexBlock = std::function<void(pf::UIAlertView&, std::int64_t buttonIndex)>;
using AlertTestBlock = std::function<bool(pf::UIAlertView&)>;

void handlerClickedButton(pf::UIAlertView& alert, AlertIndexBlock block);
void handlerCancel(pf::UIAlertView& alert, AlertBlock block);
void handlerWillPresent(pf::UIAlertView& alert, AlertBlock block);
void handlerDidPresent(pf::UIAlertView& alert, AlertBlock block);
void handlerWillDismiss(pf::UIAlertView& alert, AlertIndexBlock block);
void handlerDidDismiss(pf::UIAlertView& alert, AlertIndexBlock block);
void handlerShouldEnableFirstOtherButton(pf::UIAlertView& alert, AlertTestBlock block);

// The platform's show.
void show(pf::UIAlertView& alert);
// Shows the alert and dismisses it with button 0 (animated) after `seconds` on the main run
// loop. A dismissal by the user first cancels that timer.
void showWithDuration(pf::UIAlertView& alert, double seconds);
// Dismisses as if button 0 were tapped, animated.
void vkDismiss(pf::UIAlertView& alert);

// The delegate callbacks: each runs the kept block, when there is one.
void alertViewCancel(pf::UIAlertView& alert);
void willPresentAlertView(pf::UIAlertView& alert);
void didPresentAlertView(pf::UIAlertView& alert);
// The kept test's answer, or true without one.
bool alertViewShouldEnableFirstOtherButton(pf::UIAlertView& alert);

}  // namespace vk
