#pragma once
// Action-sheet callbacks as blocks. Each setter makes the sheet its own delegate (replacing any
// delegate set before) and keeps the block on the sheet, replacing an earlier one for the same
// callback. The platform's sheet sends every callback (present, clicked, cancel, dismiss)
// however it is shown.
#include <cstdint>
#include <functional>

#include "platform/ui/UIAlertView.h"

namespace vk {

using ActionSheetBlock = std::function<void(pf::UIActionSheet&)>;
using ActionSheetIndexBlock = std::function<void(pf::UIActionSheet&, std::int64_t buttonIndex)>;

void handlerClickedButton(pf::UIActionSheet& sheet, ActionSheetIndexBlock block);
void handlerCancel(pf::UIActionSheet& sheet, ActionSheetBlock block);
void handlerWillPresent(pf::UIActionSheet& sheet, ActionSheetBlock block);
void handlerDidPresent(pf::UIActionSheet& sheet, ActionSheetBlock block);
void handlerWillDismiss(pf::UIActionSheet& sheet, ActionSheetIndexBlock block);
void handlerDidDismiss(pf::UIActionSheet& sheet, ActionSheetIndexBlock block);

// The platform's showInView.
void showInView(pf::UIActionSheet& sheet, pf::UIView* view);
// The delegate callbacks: each runs the kept block, when there is one.
void actionSheetCancel(pf::UIActionSheet& sheet);
void willPresentActionSheet(pf::UIActionSheet& sheet);
void didPresentActionSheet(pf::UIActionSheet& sheet);

}  // namespace vk
