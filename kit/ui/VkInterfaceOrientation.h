#pragma once
// Interface orientation and modal presentation style, which the kit's keyboard helper and
// view-controller manager read. The platform layer here always runs in portrait and shows
// modal controllers full screen; these values let code (and tests) say otherwise. Values are
// the platform's: 1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape left;
// presentation styles 0 full screen, 1 page sheet, 2 form sheet.
#include "platform/ui/UIViewController.h"

namespace vk {

inline constexpr int kOrientationPortrait = 1;
inline constexpr int kOrientationPortraitUpsideDown = 2;
inline constexpr int kOrientationLandscapeRight = 3;
inline constexpr int kOrientationLandscapeLeft = 4;

inline constexpr int kModalPresentationFullScreen = 0;
inline constexpr int kModalPresentationPageSheet = 1;
inline constexpr int kModalPresentationFormSheet = 2;

// The status bar's orientation (portrait unless set). Main thread.
int statusBarOrientation();
void setStatusBarOrientation(int orientation);
// A controller's interface orientation: its own when set, else the status bar's.
int interfaceOrientation(const pf::UIViewController& controller);
void setInterfaceOrientation(pf::UIViewController& controller, int orientation);
// A controller's modal presentation style (full screen unless set).
int modalPresentationStyle(const pf::UIViewController& controller);
void setModalPresentationStyle(pf::UIViewController& controller, int style);

}  // namespace vk
