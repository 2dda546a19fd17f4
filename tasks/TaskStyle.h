#pragma once
// The task centre's palette: the colours, radii and fonts its screens, cells and cards share,
// written once by name.
#include "kit/ui/UIColor+Vk.h"
#include "platform/ui/UIColor.h"

namespace tasks::style {

// The brand red of title strips, buttons and the coloured runs of texts.
inline constexpr const char* kBrandRedText = "#f05e4b";
inline pf::UIColorPtr brandRed() { return vk::colorFromHexString(kBrandRedText); }
// The orange note under the submission pages.
inline pf::UIColorPtr noteOrange() { return vk::colorFromHexString("#F89c00"); }
// Text colours.
inline pf::UIColorPtr darkText() { return vk::colorFromHex(0x333333); }
inline pf::UIColorPtr greyText() { return vk::colorFromHex(0x8e8a93); }
// The grey behind lists.
inline pf::UIColorPtr listBackground() { return vk::colorFromHex(0xf4f3f6); }

inline constexpr double kButtonRadius = 4;   // buttons of cells and the chat
inline constexpr double kCardRadius = 4;     // task cards
inline constexpr double kCardBorderWidth = 0.5;

}  // namespace tasks::style
