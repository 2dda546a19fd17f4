#pragma once
// The share sheet: dims the view it covers and slides up a light panel with a title, a grid
// of share targets (an image button over a caption each) and a cancel button. A target's tap
// runs its block and closes the sheet; the dimmed area, the cancel button and a downward swipe
// close it without running anything. The caller owns the sheet; the sheet owns its targets;
// a target knows its sheet weakly and the sheet knows the covered view weakly.
//
// The panel is white at 95 %; the dimming over the covered view is black at 30 %.
//
// Layout, in points: targets are 70 x 70 cells, rows 78 apart (8 between and around rows);
// the panel is 8 + title 30 + 8 + grid (78 x rows + 8) + 8 + cancel 30 + 8 high and lies on
// the covered view's bottom edge while shown, below it while hidden.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace vk {

class HYActivityView;

class ButtonView : public pf::UIView {
    PF_OBJECT(ButtonView, pf::UIView)
public:
    using Handler = std::function<void(ButtonView&)>;
    ButtonView();
    ButtonView(std::string text, pf::UIImagePtr image, Handler handler);

    const std::string& text() const { return m_text; }
    const pf::UIImagePtr& image() const { return m_image; }
    const Handler& handler() const { return m_handler; }
    pf::UILabel* textLabel() const { return m_textLabel.get(); }
    pf::UIButton* imageButton() const { return m_imageButton.get(); }
    std::shared_ptr<HYActivityView> activityView() const { return m_activityView.lock(); }
    void setActivityView(const std::shared_ptr<HYActivityView>& sheet) { m_activityView = sheet; }

    // The image button's touch-up-inside: the block first, then the sheet hides.
    void buttonClicked();
    void layoutSubviews() override;

    static constexpr pf::CGFloat kSize = 70;

private:
    void setup();
    std::string m_text;
    pf::UIImagePtr m_image;
    Handler m_handler;
    std::shared_ptr<pf::UILabel> m_textLabel;
    std::shared_ptr<pf::UIButton> m_imageButton;
    std::weak_ptr<HYActivityView> m_activityView;
};

class HYActivityView : public pf::UIView {
    PF_OBJECT(HYActivityView, pf::UIView)
public:
    HYActivityView();
    // Make with pf::make, then call this (the sheet needs its own shared pointer to observe).
    static std::shared_ptr<HYActivityView> create(std::string title, const std::shared_ptr<pf::UIView>& referView);
    ~HYActivityView() override;

    const std::string& title() const { return m_title; }
    std::shared_ptr<pf::UIView> referView() const { return m_referView.lock(); }
    pf::UIView* contentView() const { return m_contentView.get(); }
    pf::UIButton* closeButton() const { return m_closeButton.get(); }
    pf::UIView* iconView() const { return m_iconView.get(); }
    const std::vector<std::shared_ptr<ButtonView>>& buttonArray() const { return m_buttonArray; }
    int lines() const { return m_lines; }
    int workingNumberOfButtonPerLine() const { return m_workingNumberOfButtonPerLine; }
    double buttonSpace() const { return m_buttonSpace; }
    pf::UILabel* titleLabel() const { return m_titleLabel.get(); }
    pf::UIButton* cancelButton() const { return m_cancelButton.get(); }
    const pf::UIColorPtr& bgColor() const { return m_bgColor; }
    void setBgColor(pf::UIColorPtr color);
    int numberOfButtonPerLine() const { return m_numberOfButtonPerLine; }
    // Stores the count and recomputes the spacing against the covered view's width at once;
    // a visible sheet is laid out again only at the next show or orientation change.
    void setNumberOfButtonPerLine(int count);
    bool useGesturer() const { return m_useGesturer; }
    void setUseGesturer(bool use) { m_useGesturer = use; }
    bool isShowing() const { return m_show; }
    // Whether the panel is pinned to the bottom edge (from show to the start of hide).
    bool isPanelPinned() const { return m_pinned; }

    // Appends the target and makes this sheet its owner.
    void addButtonView(const std::shared_ptr<ButtonView>& button);
    // Over the covered view, fading in while the panel slides up (0.25 s); nothing while shown.
    void show();
    // Fades out while the panel slides down (0.25 s), then leaves the covered view.
    void hide();

    // Actions.
    void closeButtonClicked();
    void swipeHandler();
    void deviceRotate();
    // The desktop's Escape closes a shown sheet, as the cancel button does; a sheet on its way
    // out takes the key too, and does nothing with it. Return, shown or leaving, does nothing and
    // reaches nothing it covers.
    bool cancelOperation() override;
    bool takesKeysInFront() const override { return m_show; }

    void layoutSubviews() override;

    static constexpr const char* kOrientationNotification = "UIDeviceOrientationDidChangeNotification";
    // How long the panel takes to rise or to go; the window takes no taps meanwhile.
    static constexpr double kSlideDuration = 0.25;

private:
    void setup();
    void calculateButtonSpaceWithNumberOfButtonPerLine(int count);
    void prepareForShow();
    pf::CGFloat panelHeight() const { return 100 + 78.0 * m_lines; }

    std::string m_title;
    std::weak_ptr<pf::UIView> m_referView;
    std::shared_ptr<pf::UIView> m_contentView;
    std::shared_ptr<pf::UIButton> m_closeButton;
    std::shared_ptr<pf::UIView> m_iconView;
    std::vector<std::shared_ptr<ButtonView>> m_buttonArray;
    int m_lines = 0;
    int m_workingNumberOfButtonPerLine = 4;
    double m_buttonSpace = 0;
    bool m_pinned = false;
    pf::UIColorPtr m_bgColor;
    std::shared_ptr<pf::UILabel> m_titleLabel;
    std::shared_ptr<pf::UIButton> m_cancelButton;
    int m_numberOfButtonPerLine = 4;
    bool m_useGesturer = true;
    bool m_show = false;
};

}  // namespace vk
