#pragma once
// The progress overlay: covers a view (taking its touches) with a dark rounded box in the
// middle holding a spinner (indeterminate), a progress ring (determinate), a view of the
// caller's (custom view, an image view say) or only text (text mode), and optional label texts
// below. The area around the box may be dimmed. Shown and hidden with a fade; several may be
// shown on one view, and hideAllForView takes every one of them away.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UIControls.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace pf {

enum class ProgressOverlayMode { Indeterminate = 0, Determinate = 1, Text = 2, CustomView = 3 };

class ProgressOverlay : public UIView {
    PF_OBJECT(ProgressOverlay, UIView)
public:
    ProgressOverlay();
    explicit ProgressOverlay(UIView* view);

    // A new overlay on `view`, shown (fading in when animated).
    static std::shared_ptr<ProgressOverlay> showAddedTo(UIView* view, bool animated);
    // Hides every overlay on `view`; answers how many there were.
    static int hideAllForView(UIView* view, bool animated);
    // The top overlay on `view`, or null.
    static std::shared_ptr<ProgressOverlay> overlayForView(UIView* view);

    ProgressOverlayMode mode() const { return m_mode; }
    void setMode(ProgressOverlayMode mode);
    const std::string& labelText() const { return m_label->text(); }
    void setLabelText(std::string text);
    const std::string& detailsLabelText() const { return m_details->text(); }
    void setDetailsLabelText(std::string text);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool removeFromSuperViewOnHide = true;
    std::function<void()> completionBlock;
    // The box's colour; dark grey when unset.
    const UIColorPtr& color() const { return m_color; }
    void setColor(UIColorPtr color);

    // Shown at the top of the box in CustomView mode, at its own size (scaled down, keeping
    // its proportions, when it would not fit the overlay); the texts go below it. Kept, but
    // hidden, in the other modes.
    const std::shared_ptr<UIView>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<UIView> view);
    // Darkens the whole overlay behind the box, and so the view it covers; fades with it.
    bool dimBackground() const { return m_dimBackground; }
    void setDimBackground(bool dim);
    static constexpr double kDimAlpha = 0.5;

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    bool isShowing() const { return m_showing; }
    static constexpr double kFadeDuration = 0.3;

    void layoutSubviews() override;
    void drawContent(CGContext& context) override;

private:
    void done();
    ProgressOverlayMode m_mode = ProgressOverlayMode::Indeterminate;
    double m_progress = 0;
    bool m_showing = false;
    bool m_dimBackground = false;
    CGRect m_box;
    std::shared_ptr<UIView> m_customView;
    std::shared_ptr<UIActivityIndicatorView> m_spinner;
    std::shared_ptr<UILabel> m_label, m_details;
    std::shared_ptr<Timer> m_hideTimer;
    UIColorPtr m_color;
};

}  // namespace pf
