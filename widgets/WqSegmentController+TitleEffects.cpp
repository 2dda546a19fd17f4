/*
 * Keeps the title effects as an object attached to the controller under a fixed key. titleEffects
 * creates it on first request, and it does its view work when the controller calls setUp,
 * didSelectTitle and didScrollPages. The underline view belongs to the controller's strip; the
 * cover is made here and put at the bottom of the strip. Both are held weakly, so they live only
 * as long as the strip keeps them. The block configurators hand out pointers to the settings and
 * run their block at once. The scale and underline flags exclude each other through their setters,
 * but the slot pointers skip that check.
 */
#include "widgets/WqSegmentController+TitleEffects.h"

#include "platform/ui/UIFont.h"

namespace vk {

namespace {

// titleEffects and titleEffectsIfSetUp must use this same key, so a controller carries at most one
// effects object.
const char kEffectsKey[] = "WqSegmentController.titleEffects";
// Message raised by both the underline setter and the scale setter when the other effect is on.
const char kScaleWithUnderLine[] = "字体放大效果和角标不能同时使用。";
// Message raised by setTitleViewArrayWith while the scale, gradient or cover effect is on.
const char kCustomViewsRefused[] = "传入自定制标题View时, 不能使用放大效果, 渐变效果 和标题覆盖。";

// Gives null for custom title views and for a null view, so callers can skip the work that applies
// only to labels.
auto* asLabel(pf::UIView* v) { return dynamic_cast<WqDisplayTitleLabel*>(v); }

}  // namespace

void WqSegmentTitleEffects::declareClass(pf::ClassBuilder<WqSegmentTitleEffects>&) {}

WqSegmentTitleEffects& titleEffects(WqSegmentController& controller) {
    // When no effects were stored yet, a new object is made and attached, so every later call
    // returns that same object.
    auto effects = controller.associated(kEffectsKey).as<WqSegmentTitleEffects>();
    if (!effects) {
        effects = pf::make<WqSegmentTitleEffects>();
        controller.setAssociated(kEffectsKey, pf::Value(effects));
    }
    return *effects;
}

WqSegmentTitleEffects* titleEffectsIfSetUp(const WqSegmentController& controller) {
    // Unlike titleEffects this never creates the object, so the controller's read paths do not
    // switch effects on just by asking.
    return controller.associated(kEffectsKey).as<WqSegmentTitleEffects>().get();
}

void WqSegmentTitleEffects::setIsShowUnderLine(bool on) {
    // The check comes before the store: while the scale is on, even turning the underline off
    // throws and leaves the flag as it was.
    if (m_showTitleScale) throw WqSegmentControllerException(kScaleWithUnderLine);
    m_showUnderLine = on;
}

void WqSegmentTitleEffects::setIsShowTitleScale(bool on) {
    // The same rule, mirrored: while the underline is on, any call throws before the flag changes.
    if (m_showUnderLine) throw WqSegmentControllerException(kScaleWithUnderLine);
    m_showTitleScale = on;
}

pf::UIView* WqSegmentTitleEffects::underLine(WqSegmentController& controller) {
    // Asking the controller for the line also creates the strip and the line when they do not
    // exist yet.
    pf::UIView* line = controller.underLineView();
    if (m_underLine.lock().get() != line) {
        // The colour is the one set when the underline is first asked for; later changes of
        // the setting do not restyle it.
        line->setBackgroundColor(underLineColor ? underLineColor : pf::UIColor::redColor());
        // The line is remembered weakly, so a new strip with a new line gets styled again on its
        // first request.
        m_underLine = line->self<pf::UIView>();
    }
    // The view is returned only while the underline is on; callers read null as the effect being
    // off and skip positioning.
    return m_showUnderLine ? line : nullptr;
}

pf::UIView* WqSegmentTitleEffects::coverView(WqSegmentController& controller) {
    auto cover = m_cover.lock();
    // Inserting at index 0 keeps the cover behind the title labels, which the controller adds
    // after asking for the cover.
    if (!cover) {
        cover = std::make_shared<pf::UIView>(pf::CGRect{});
        cover->setBackgroundColor(coverColor ? coverColor : pf::UIColor::lightGrayColor());
        cover->layer()->setCornerRadius(coverCornerRadius);
        controller.titleScrollView()->insertSubview(cover, 0);
        m_cover = cover;
    }
    // The cover is built even while the effect is off, so turning it on later needs no new view;
    // null still means off.
    return isShowTitleCover ? cover.get() : nullptr;
}

pf::UIColorPtr WqSegmentTitleEffects::gradientNorColor() const {
    // Only style 0 maps the start and end colours onto the controller's colours; style 1 keeps the
    // controller's own colours.
    if (!isShowTitleGradient || titleColorGradientStyle != 0) return nullptr;
    return pf::UIColor::colorWithRGBA(startR, startG, startB, 1);
}

pf::UIColorPtr WqSegmentTitleEffects::gradientSelColor() const {
    if (!isShowTitleGradient || titleColorGradientStyle != 0) return nullptr;
    return pf::UIColor::colorWithRGBA(endR, endG, endB, 1);
}

void WqSegmentTitleEffects::setUp() {
    // A style-0 gradient whose end colour is all zero gets endR = 1, so selected titles end in red
    // (1, 0, 0) rather than black.
    if (isShowTitleGradient && titleColorGradientStyle == 0 && endR == 0 && endG == 0 && endB == 0) endR = 1;
}

pf::CGFloat WqSegmentTitleEffects::textWidth(WqSegmentController& controller, const pf::UIView& title) {
    const auto* label = dynamic_cast<const pf::UILabel*>(&title);
    // Custom views have no text to measure, so they count as zero width.
    if (!label) return 0;
    return pf::measureText(label->text(), *controller.titleFont(), 0).width;
}

void WqSegmentTitleEffects::didSelectTitle(WqSegmentController& controller, pf::UIView& chosen,
                                           const std::vector<std::shared_ptr<WqDisplayTitleLabel>>& labels) {
    auto* label = asLabel(&chosen);
    // In style 1, every other label gets its fill reset to the unselected colour at full progress,
    // so no half-filled title stays behind after a swipe.
    if (isShowTitleGradient && titleColorGradientStyle == 1) {
        for (const auto& other : labels) {
            if (other.get() == label) continue;
            other->fillColor = controller.norColor();
            other->setProgress(1);
        }
    }
    // With the scale on, the chosen title is enlarged and every other one reset.
    if (m_showTitleScale && label) {
        // A titleScale of 0 means the default of 1.3; for example, 1.5 draws the selected title at
        // 1.5 times its size.
        const pf::CGFloat scale = titleScale == 0 ? 1.3 : titleScale;
        for (const auto& other : labels)
            if (other.get() != label) other->setTransform(pf::CGAffineTransform::identity());
        label->setTransform(pf::CGAffineTransform::makeScale(scale, scale));
    }

    if (pf::UIView* line = underLine(controller)) {
        // A height of 0 means 2 points; the line sits on the title's bottom edge, so a 44-high
        // title puts it at y = 42.
        const pf::CGFloat h = underLineH == 0 ? 2 : underLineH;
        // A fixed underLineW wins; otherwise the line is as wide as the chosen title's text, which
        // is 0 for custom views.
        const pf::CGFloat w = controller.underLineW != 0 ? controller.underLineW : textWidth(controller, chosen);
        pf::CGRect f = line->frame();
        f.origin.y = chosen.frame().height() - h;
        f.size.height = h;
        line->setFrame(f);
        const pf::CGFloat centerX = chosen.center().x;
        // Width and x are set together so the line is centred under the title: centre 100 and
        // width 40 give x = 80.
        auto apply = [line, w, centerX] {
            pf::CGRect r = line->frame();
            r.size.width = w;
            r.origin.x = centerX - w / 2;
            line->setFrame(r);
        };
        // A line at x 0, as it is right after its creation, is placed without animation; other
        // moves animate over 0.25 seconds.
        if (line->frame().x() == 0) apply();
        else pf::UIView::animateWithDuration(0.25, apply);
    }

    // The cover is placed only behind text labels. Its box is the text plus 5 points on each side,
    // centred vertically: a 60 x 18 text in a 44-high label gives height 28, y = 8 and width 70,
    // starting 5 points left of the label.
    if (label)
        if (pf::UIView* cover = coverView(controller)) {
            const pf::CGSize text = pf::measureText(label->text(), *controller.titleFont(), 0);
            pf::CGRect f = cover->frame();
            f.size.height = text.height + 10;
            f.origin.y = (label->frame().height() - (text.height + 10)) / 2;
            cover->setFrame(f);
            const pf::CGFloat x = label->frame().x() - 5, w = text.width + 10;
            auto apply = [cover, x, w] {
                pf::CGRect r = cover->frame();
                r.origin.x = x;
                r.size.width = w;
                cover->setFrame(r);
            };
            if (cover->frame().x() == 0) apply();
            else pf::UIView::animateWithDuration(0.25, apply);
        }
}

void WqSegmentTitleEffects::didScrollPages(WqSegmentController& controller, pf::CGFloat offset, pf::CGFloat W,
                                           pf::UIView& left, pf::UIView* right, pf::CGFloat lastOffsetX,
                                           bool isClickTitle) {
    // A page width of zero or less would make the ratios below divide by zero, so nothing moves.
    if (W <= 0) return;
    const pf::CGFloat delta = offset - lastOffsetX;
    // r is the swipe's progress from the left title towards the next one: with W 320, a left tag
    // of 1 and offset 480, r = 1.5 - 1 = 0.5.
    const pf::CGFloat r = offset / W - static_cast<pf::CGFloat>(left.tag());
    const bool custom = !titleViews.empty();
    auto* leftLabel = asLabel(&left);
    auto* rightLabel = asLabel(right);

    if (!custom && m_showTitleScale) {
        // e is the extra scale, 0.3 by default. As r goes from 0 to 1, the left title shrinks from
        // 1 + e to 1 while the right one grows from 1 to 1 + e.
        const pf::CGFloat e = titleScale == 0 ? 0.3 : titleScale - 1;
        left.setTransform(pf::CGAffineTransform::makeScale(1 + (1 - r) * e, 1 + (1 - r) * e));
        if (right) right->setTransform(pf::CGAffineTransform::makeScale(1 + r * e, 1 + r * e));
    }
    // Underline and cover follow a swipe between two titles; past the last title there is no
    // second one to move towards, so they stay where the selection put them.
    if (right && !isDelayScroll && !isClickTitle)
        if (pf::UIView* line = underLine(controller)) {
            // cd is the distance between the two titles: the fixed title width plus the margin, or
            // else the gap between their x origins.
            const pf::CGFloat cd = controller.titleWidth != 0 ? controller.titleWidth + controller.titleMargin
                                                               : right->frame().x() - left.frame().x();
            const pf::CGFloat wd = custom ? 0 : textWidth(controller, *right) - textWidth(controller, left);
            pf::CGRect f = line->frame();
            // The line moves by the swipe's delta, scaled from page width to title distance: a
            // delta of 160 on W 320 with cd 80 moves it 40.
            const pf::CGFloat centerX = f.midX() + delta * cd / W;
            // Without a fixed width, the line also grows or shrinks towards the next title's text
            // width by the same fraction.
            if (controller.underLineW == 0) f.size.width += delta * wd / W;
            f.origin.x = centerX - f.size.width / 2;
            line->setFrame(f);
        }
    // Custom title views get no cover or gradient work.
    if (custom) return;
    // Unlike the underline, the cover follows the swipe even when isDelayScroll is set.
    if (right && !isClickTitle)
        if (pf::UIView* cover = coverView(controller)) {
            const pf::CGFloat cd = right->frame().x() - left.frame().x();
            const pf::CGFloat wd = textWidth(controller, *right) - textWidth(controller, left);
            pf::CGRect f = cover->frame();
            f.size.width += delta * wd / W;
            f.origin.x += delta * cd / W;
            cover->setFrame(f);
        }
    if (!isShowTitleGradient || !leftLabel) return;
    if (titleColorGradientStyle == 0) {
        // Style 0 interpolates each component: at r = 0.25 the right title is a quarter of the way
        // from the start colour to the end colour, and the left one three quarters.
        auto mix = [this](pf::CGFloat t) {
            return pf::UIColor::colorWithRGBA(startR + t * (endR - startR), startG + t * (endG - startG),
                                              startB + t * (endB - startB), 1);
        };
        if (rightLabel) rightLabel->setTextColor(mix(r));
        leftLabel->setTextColor(mix(1 - r));
    } else if (titleColorGradientStyle == 1 && delta != 0) {
        // Swiping back (a negative delta) first restores the base text colours, left selected and
        // right unselected, before the fills go over them.
        if (delta < 0) {
            if (rightLabel) rightLabel->setTextColor(controller.norColor());
            leftLabel->setTextColor(controller.selColor());
        }
        // Both fills cover the same fraction r from the left, so the right label turns selected
        // and the left one unselected as the boundary moves across them.
        if (rightLabel) {
            rightLabel->fillColor = controller.selColor();
            rightLabel->setProgress(r);
        }
        leftLabel->fillColor = controller.norColor();
        leftLabel->setProgress(r);
    }
}

// ----- configurators -----

void setUpTitleEffect(WqSegmentController& c, const WqTitleEffectBlock& block) {
    if (!block) return;
    pf::UIColorPtr strip, nor, sel;
    pf::UIFontPtr font;
    // titleHeight and titleWidth are passed by address, so the block edits them in place and they
    // keep their current values if left untouched.
    block(strip, nor, sel, font, &c.titleHeight, &c.titleWidth);
    // Untouched slots bring the defaults back. The strip colour is stored for the strip's
    // creation only; the public setter would repaint a strip that exists already.
    c.m_titleScrollViewColor = strip;
    c.setNorColor(nor);
    c.setSelColor(sel);
    c.setTitleFont(font);
    // The underline takes the title width, so a fixed title width fixes the underline too; a width
    // of 0 lets the line follow each text's width.
    c.underLineW = c.titleWidth;
}

void setUpUnderLineEffect(WqSegmentController& c,
                          const std::function<void(bool*, bool*, pf::CGFloat*, pf::CGFloat*, pf::UIColorPtr&)>& block) {
    if (!block) return;
    auto& e = titleEffects(c);
    pf::UIColorPtr color;
    // The underline flag goes in through its slot, which skips the scale check; underLineW lives
    // on the controller, not on the effects.
    block(e.showUnderLineSlot(), &e.isDelayScroll, &e.underLineH, &c.underLineW, color);
    // The colour is replaced even when the block left it null, so an untouched slot brings back
    // red at the line's first styling.
    e.underLineColor = color;
}

void setUpTitleScale(WqSegmentController& c, const std::function<void(bool*, pf::CGFloat*)>& block) {
    if (!block) return;
    auto& e = titleEffects(c);
    // This flag is likewise set without checking the underline flag.
    block(e.showTitleScaleSlot(), &e.titleScale);
}

void setUpCoverEffect(WqSegmentController& c, const std::function<void(bool*, pf::UIColorPtr&, pf::CGFloat*)>& block) {
    if (!block) return;
    auto& e = titleEffects(c);
    pf::UIColorPtr color;
    block(&e.isShowTitleCover, color, &e.coverCornerRadius);
    // Unlike the underline colour, a null cover colour keeps the earlier one.
    if (color) e.coverColor = color;
}

void setUpTitleGradient(WqSegmentController& c,
                        const std::function<void(bool*, unsigned*, pf::CGFloat*, pf::CGFloat*, pf::CGFloat*,
                                                 pf::CGFloat*, pf::CGFloat*, pf::CGFloat*)>& block) {
    if (!block) return;
    auto& e = titleEffects(c);
    // All eight settings are edited in place; values the block leaves alone keep their previous
    // settings.
    block(&e.isShowTitleGradient, &e.titleColorGradientStyle, &e.startR, &e.startG, &e.startB, &e.endR, &e.endG,
          &e.endB);
}

void setTitleViewArrayWith(WqSegmentController& c, const std::vector<std::shared_ptr<pf::UIView>>& views,
                           pf::CGSize size) {
    auto& e = titleEffects(c);
    // The check runs before anything changes, so a refusal leaves the earlier custom views in
    // place; the underline is allowed.
    if (e.isShowTitleScale() || e.isShowTitleGradient || e.isShowTitleCover)
        throw WqSegmentControllerException(kCustomViewsRefused);
    // Views beyond the number of children are dropped: 5 views for 3 children keep the first 3, so
    // the children must be added first.
    const std::size_t n = std::min(views.size(), c.childViewControllers().size());
    e.titleViews.assign(views.begin(), views.begin() + static_cast<std::ptrdiff_t>(n));
    c.titleHeight = size.height;
    c.titleWidth = size.width;
    // The underline follows the custom width only when no width was set for it.
    if (c.underLineW == 0) c.underLineW = size.width;
}

}  // namespace vk
