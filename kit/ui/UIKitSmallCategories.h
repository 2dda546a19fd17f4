#pragma once
// Small conveniences on platform views, each standing on its own: row heights, an animated
// table reload, text measuring, label sizing, finding a button's table row, bar colours, a frame
// builder, the controller above a view, a stretchable picture, a view that fills its new superview and an
// empty controller. (The categories `UITableViewCell(Vk)`, `UITableView(Vk)`,
// `NSString(Extension)`, `UINavigationBar(PCChangeBarColor)`, `UIView(Vk_frameBuilder)`, `UIView(Extend)`, `UIButton(Vk)`,
// `UILabel(Vk)` and `UIImage(Extension)`.) Main thread.
#include <optional>
#include <string_view>

#include "platform/runtime/Value.h"
#include "platform/ui/FrameBuilder.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace vk {

// ----- UITableViewCell(Vk) -----
// 44 for present data, -1 for none.
double heightForRowWithData(const pf::Value& data);
// A hook for cells that lay themselves out from a dictionary; does nothing.
inline void layoutSubviewsWithDic(pf::UITableViewCell&, const pf::Value&) {}

// ----- UITableView(Vk) -----
// Reloads; animated, with a 0.3 s reveal from the bottom ("UITableViewReloadDataAnimationKey").
void reloadData(pf::UITableView& table, bool animated);

// ----- NSString(Extension) -----
// The bounding size of the text in the font within the maximum size (not rounded).
pf::CGSize sizeWithFont(std::string_view text, const pf::UIFont& font, pf::CGSize maxSize);

// ----- UINavigationBar(PCChangeBarColor) -----
// Bar tint (42, 104, 175) and white titles in "Arial-Bold".
void changeBarColor(pf::UINavigationBar& bar);

// ----- UIView(Vk_frameBuilder) -----
// A frame-layout builder for the view.
inline pf::FrameBuilder frameBuilder(pf::UIView& view) { return pf::FrameBuilder(view); }

// ----- UIView(Extend) -----
// From the superview up, the first view whose next responder is a controller gives it; null at
// the top. The view's own next responder is not asked.
pf::UIViewController* viewController(const pf::UIView& view);

// ----- UIButton(Vk) -----
// The index path of the table row holding the button; nothing outside a cell within a table.
std::optional<pf::NSIndexPath> getTableViewCellIndexPath(const pf::UIButton& button);
// The row of the table under the button's origin; nothing when there is none.
std::optional<pf::NSIndexPath> getTableViewCellIndexPathAtTableView(const pf::UIButton& button,
                                                                    const pf::UITableView& table);

// ----- UILabel(Vk) -----
pf::CGSize estimateUISizeByBound(const pf::UILabel& label, pf::CGSize bound);
// Within the width and a height of line height x lines + 1 (999999 with unlimited lines).
pf::CGSize estimateUISizeByWidth(const pf::UILabel& label, double width);
pf::CGSize estimateUISizeByHeight(const pf::UILabel& label, double height);
// 2: height to the text at the current width; 1: width to the text at the current height.
void resize(pf::UILabel& label, long direction);

// ----- UIImage(Extension) -----
// The named picture stretchable from its middle; null when there is no such picture.
pf::UIImagePtr resizableImage(std::string_view name);

// A view that takes its new superview's bounds when it is added to a superview with a size.
class AutoSizeView : public pf::UIView {
    PF_OBJECT(AutoSizeView, pf::UIView)
public:
    using pf::UIView::UIView;
    void willMoveToSuperview(pf::UIView* newSuperview) override;
};

// An empty controller.
class ViewController : public pf::UIViewController {
    PF_OBJECT(ViewController, pf::UIViewController)
};

}  // namespace vk
