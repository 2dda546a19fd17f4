#pragma once
// The look the lottery screens share: one palette, the dark navigation bar they set, and the
// white "返回" item that pops the screen.
#include <string_view>

#include "platform/ui/UIColor.h"
#include "platform/ui/UIViewController.h"

namespace lottery::style {

// Colours, written once.
inline constexpr std::string_view kArticleBackground = "#f2f2f2";  // the article's body area
// The thin line under each list row: 0.5 points at x 20, y 43.5 (rows are 44 high).
pf::UIColorPtr rowLineColor();
inline constexpr double kRowHeight = 44;
inline constexpr double kRowLineX = 20;
inline constexpr double kRowLineY = 43.5;
inline constexpr double kRowLineHeight = 0.5;

// Black translucent bar style, then translucency off (what the screens ask of their bar).
void darkBar(pf::UIViewController& screen);
// The same, with a white tint and titles in white Helvetica 18 (the article page).
void darkBarWithWhiteTitles(pf::UIViewController& screen);
// The left item "返回" in white that pops the screen, animated (no dismissal after it).
void popItem(pf::UIViewController& screen);
// A light-grey line across a new list row, as wide as the screen's view.
void addRowLine(pf::UIView& cell, double width);

// The first view under `root` (itself included) with the accessibility identifier, or null.
pf::UIView* viewWithIdentifier(pf::UIView& root, std::string_view identifier);

inline constexpr const char* kBackTitle = "返回";

}  // namespace lottery::style
