/*
 * Free functions that extend platform tables, labels, buttons, bars and pictures, plus the two
 * small view classes. The label sizing functions share one path: each estimate picks a bounding
 * size, and sizeWithFont measures the label's text in its font (or a 17-point system font) within
 * it. resize builds on those estimates.
 */
#include "kit/ui/UIKitSmallCategories.h"

#include "platform/ui/CALayer.h"

namespace vk {

// Neither class declares anything to its class builder; they are registered with their inherited
// behaviour only.
void AutoSizeView::declareClass(pf::ClassBuilder<AutoSizeView>&) {}
void ViewController::declareClass(pf::ClassBuilder<ViewController>&) {}

double heightForRowWithData(const pf::Value& data) { return data.isNil() ? -1 : 44; }

// The table reloads whether or not it is animated; the animated case only adds a reveal transition
// on the table's layer.
void reloadData(pf::UITableView& table, bool animated) {
    table.reloadData();
    if (!animated) return;
    auto transition = pf::CATransition::animation();
    transition->type = pf::kCATransitionReveal;
    transition->subtype = pf::kCATransitionFromBottom;
    transition->timingFunction = pf::TimingCurve::EaseInOut;
    transition->duration = 0.3;
    table.layer()->addAnimation(transition, "UITableViewReloadDataAnimationKey");
}

pf::CGSize sizeWithFont(std::string_view text, const pf::UIFont& font, pf::CGSize maxSize) {
    return pf::measureText(text, font, maxSize.width, 0, maxSize.height);
}

void changeBarColor(pf::UINavigationBar& bar) {
    bar.setBarTintColor(pf::UIColor::colorWithRGBA(42 / 255.0, 104 / 255.0, 175 / 255.0, 1));
    pf::TextAttributes attributes;
    attributes.foregroundColor = pf::UIColor::whiteColor();
    attributes.shadowColor = pf::UIColor::colorWithRGBA(0, 0.7, 0.8, 1);
    attributes.shadowOffset = {0, 0};
    // Size 0 asks for the system's default title size.
    attributes.font = pf::UIFont::fontWithName("Arial-Bold", 0);
    bar.setTitleTextAttributes(attributes);
}

pf::UIViewController* viewController(const pf::UIView& view) {
    // The search begins at the superview, so a view that is itself a controller's root view is
    // matched through its superview's responder, not its own.
    for (const pf::UIView* v = view.superview(); v; v = v->superview())
        if (auto* controller = dynamic_cast<pf::UIViewController*>(v->nextResponder())) return controller;
    return nullptr;
}

std::optional<pf::NSIndexPath> getTableViewCellIndexPath(const pf::UIButton& button) {
    const pf::UITableViewCell* cell = nullptr;
    // The cell search includes the button itself, while the table search starts at its superview;
    // each finds the nearest enclosing one independently.
    for (const pf::UIView* v = &button; v && !cell; v = v->superview()) cell = dynamic_cast<const pf::UITableViewCell*>(v);
    const pf::UITableView* table = nullptr;
    for (const pf::UIView* v = button.superview(); v && !table; v = v->superview())
        table = dynamic_cast<const pf::UITableView*>(v);
    if (!cell || !table) return std::nullopt;
    pf::NSIndexPath path;
    // A cell the table does not know gives no path.
    if (!table->indexPathForCell(cell, &path)) return std::nullopt;
    return path;
}

std::optional<pf::NSIndexPath> getTableViewCellIndexPathAtTableView(const pf::UIButton& button,
                                                                    const pf::UITableView& table) {
    // The button's origin, in the table's coordinates, picks the row.
    const pf::CGPoint p = button.convertPointToView({0, 0}, &table);
    pf::NSIndexPath path;
    if (!table.indexPathForRowAtPoint(p, &path)) return std::nullopt;
    return path;
}

namespace {
const pf::UIFont& fontOf(const pf::UILabel& label) {
    // Labels without a font are measured with a 17-point system font, made once and kept.
    static const auto fallback = pf::UIFont::systemFontOfSize(17);
    return label.font() ? *label.font() : *fallback;
}
}  // namespace

pf::CGSize estimateUISizeByBound(const pf::UILabel& label, pf::CGSize bound) {
    if (label.text().empty()) return {};
    return sizeWithFont(label.text(), fontOf(label), bound);
}

pf::CGSize estimateUISizeByWidth(const pf::UILabel& label, double width) {
    if (label.text().empty()) return {width, 0};
    // For a 20-point line height and 3 lines the height limit is 61; 0 lines means unlimited,
    // 999999.
    const double limit =
        label.numberOfLines() != 0 ? fontOf(label).lineHeight() * label.numberOfLines() + 1 : 999999;
    return sizeWithFont(label.text(), fontOf(label), {width, limit});
}

pf::CGSize estimateUISizeByHeight(const pf::UILabel& label, double height) {
    if (label.text().empty()) return {0, height};
    return sizeWithFont(label.text(), fontOf(label), {999999, height});
}

void resize(pf::UILabel& label, long direction) {
    const pf::CGRect b = label.bounds();
    const pf::CGPoint origin = label.frame().origin;
    if (direction == 2) {
        const pf::CGSize s = estimateUISizeByWidth(label, b.width());
        // A zero size leaves the frame alone. Empty text at width 100 gives {100, 0}, so the label
        // still shrinks to height 0. Any direction other than 1 or 2 does nothing.
        if (s == pf::CGSize{}) return;
        label.setFrame({origin, {b.width(), s.height}});
    } else if (direction == 1) {
        const pf::CGSize s = estimateUISizeByHeight(label, b.height());
        if (s == pf::CGSize{}) return;
        label.setFrame({origin, {s.width, b.height()}});
    }
}

pf::UIImagePtr resizableImage(std::string_view name) {
    auto image = pf::UIImage::imageNamed(name);
    if (!image) return nullptr;
    const pf::CGSize s = image->size();
    // The cap insets are half of each side, one point more at the bottom and the right.
    return image->resizableImageWithCapInsets({s.height / 2, s.width / 2, s.height / 2 + 1, s.width / 2 + 1});
}

void AutoSizeView::willMoveToSuperview(pf::UIView* newSuperview) {
    // Removal (null superview) and a superview with zero width or height leave the frame
    // unchanged.
    if (!newSuperview) return;
    const pf::CGRect b = newSuperview->bounds();
    if (b.width() != 0 && b.height() != 0) setFrame(b);
}

}  // namespace vk
