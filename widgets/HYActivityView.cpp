/*
 * Provides the share sheet and its target cells. A ButtonView is a 70×70 cell with an image button
 * over a caption; tapping it runs its handler and then hides the sheet that adopted it through
 * addButtonView. create builds the sheet's subviews and subscribes it to orientation changes. show
 * lays the grid out with the panel below the edge, then animates m_pinned to true, which
 * layoutSubviews reads to put the panel on the bottom edge. hide animates it back down and removes
 * the sheet once the animation completes. m_show, m_pinned, m_lines and the per-line count and
 * spacing are shared between these steps.
 */
#include "widgets/HYActivityView.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIWindow.h"

namespace vk {

// ----- ButtonView -----

void ButtonView::declareClass(pf::ClassBuilder<ButtonView>&) {}

// The default constructor still builds the label and button, with empty text and no image.
ButtonView::ButtonView() { setup(); }

ButtonView::ButtonView(std::string text, pf::UIImagePtr image, Handler handler)
    : m_text(std::move(text)), m_image(std::move(image)), m_handler(std::move(handler)) {
    setup();
}

void ButtonView::setup() {
    m_textLabel = pf::make<pf::UILabel>();
    m_textLabel->setText(m_text);
    m_textLabel->setBackgroundColor(pf::UIColor::clearColor());
    m_textLabel->setFont(pf::UIFont::systemFontOfSize(13));
    m_textLabel->setTextAlignment(pf::NSTextAlignment::Center);
    m_imageButton = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
    m_imageButton->setImage(m_image, pf::UIControlStateNormal);
    // The button belongs to this target, so a plain pointer back is safe for its life.
    m_imageButton->addHandler([this](pf::UIControl&) { buttonClicked(); }, pf::UIControlEventTouchUpInside);
    addSubview(m_textLabel);
    addSubview(m_imageButton);
    setFrame({0, 0, kSize, kSize});
}

void ButtonView::layoutSubviews() {
    // A 50×50 image at x 10 is centred in the 70-point width; the caption fills the 20 points
    // below it.
    m_imageButton->setFrame({10, 0, 50, 50});
    m_textLabel->setFrame({0, 50, bounds().size.width, bounds().size.height - 50});
}

void ButtonView::buttonClicked() {
    // Holds this cell strongly so it survives its handler and the hide call, even if either drops
    // its other owners.
    auto keep = self<ButtonView>();
    if (m_handler) m_handler(*this);
    if (auto sheet = m_activityView.lock()) sheet->hide();
}

// ----- HYActivityView -----

void HYActivityView::declareClass(pf::ClassBuilder<HYActivityView>&) {}

HYActivityView::HYActivityView() = default;

std::shared_ptr<HYActivityView> HYActivityView::create(std::string title, const std::shared_ptr<pf::UIView>& referView) {
    auto sheet = pf::make<HYActivityView>();
    sheet->m_title = std::move(title);
    // With no covered view the weak pointer stays empty: show then does nothing, and spacing is
    // computed against a width of 0.
    if (referView) sheet->m_referView = referView;
    sheet->setup();
    std::weak_ptr<HYActivityView> weak = sheet;
    // The closure captures the sheet weakly; the destructor unsubscribes by pointer.
    pf::NotificationCenter::defaultCenter().addObserver(sheet, kOrientationNotification, nullptr,
                                                        [weak](const pf::Notification&) {
                                                            if (auto s = weak.lock()) s->deviceRotate();
                                                        });
    return sheet;
}

HYActivityView::~HYActivityView() { pf::NotificationCenter::defaultCenter().removeObserver(this); }

void HYActivityView::setup() {
    m_buttonArray.clear();
    m_lines = 0;
    // Needs m_referView already set, since the spacing is computed from its width; create assigns
    // it before calling setup.
    setNumberOfButtonPerLine(4);
    m_useGesturer = true;
    setBackgroundColor(pf::UIColor::colorWithWhite(0, 0.3));
    m_contentView = pf::make<pf::UIView>();
    // Called after m_contentView exists, because setBgColor applies the colour only to an existing
    // content view.
    setBgColor(pf::UIColor::colorWithWhite(1, 0.95));
    addSubview(m_contentView);

    std::weak_ptr<HYActivityView> weak = self<HYActivityView>();
    // One close action is shared by the full-area close button and the cancel button.
    auto close = [weak](pf::UIControl&) {
        if (auto s = weak.lock()) s->closeButtonClicked();
    };
    // This button spans the dimmed area above the panel, so a tap there closes the sheet.
    m_closeButton = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
    m_closeButton->addHandler(close, pf::UIControlEventTouchUpInside);
    addSubview(m_closeButton);

    m_titleLabel = pf::make<pf::UILabel>();
    m_titleLabel->setText(m_title);
    m_titleLabel->setBackgroundColor(pf::UIColor::clearColor());
    m_titleLabel->setTextAlignment(pf::NSTextAlignment::Center);
    m_titleLabel->setFont(pf::UIFont::systemFontOfSize(17));
    m_contentView->addSubview(m_titleLabel);

    m_cancelButton = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
    m_cancelButton->setTitle("取 消", pf::UIControlStateNormal);
    m_cancelButton->setTitleColor(pf::UIColor::orangeColor(), pf::UIControlStateNormal);
    m_cancelButton->addHandler(close, pf::UIControlEventTouchUpInside);
    m_contentView->addSubview(m_cancelButton);

    m_iconView = pf::make<pf::UIView>();
    m_contentView->addSubview(m_iconView);
    setNeedsLayout();

    // A downward swipe hides the sheet only while m_useGesturer is set.
    auto swipe = pf::make<pf::UISwipeGestureRecognizer>();
    swipe->direction = pf::UISwipeGestureRecognizerDirectionDown;
    swipe->addAction([weak](pf::UIGestureRecognizer&) {
        if (auto s = weak.lock()) s->swipeHandler();
    });
    addGestureRecognizer(swipe);
}

void HYActivityView::setBgColor(pf::UIColorPtr color) {
    m_bgColor = std::move(color);
    if (m_contentView) m_contentView->setBackgroundColor(m_bgColor);
}

void HYActivityView::setNumberOfButtonPerLine(int count) {
    m_numberOfButtonPerLine = count;
    calculateButtonSpaceWithNumberOfButtonPerLine(count);
}

void HYActivityView::calculateButtonSpaceWithNumberOfButtonPerLine(int count) {
    auto refer = m_referView.lock();
    const double W = refer ? refer->bounds().size.width : 0;
    const int n = std::max(count, 1);
    // Gap between cells and at both edges: W 320 with 4 per line gives (320 − 280)/5 = 8; 5 per
    // line would be negative.
    const double gap = (W - static_cast<double>(70.0f * static_cast<float>(n))) / (n + 1);
    if (gap >= 0) {
        m_buttonSpace = gap;
        m_workingNumberOfButtonPerLine = n;
        return;
    }
    // Falls back to four per line once; the call with 4 either fits or reaches the fitting branch
    // below, so it cannot recurse again.
    if (n != 4) {
        calculateButtonSpaceWithNumberOfButtonPerLine(4);
        return;
    }
    // Too narrow even for four cells: as many as fit (at least one), never a negative gap.
    const int fit = std::max(1, static_cast<int>(W / 70));
    m_workingNumberOfButtonPerLine = fit;
    m_buttonSpace = std::max(0.0, (W - 70.0 * fit) / (fit + 1));
}

void HYActivityView::addButtonView(const std::shared_ptr<ButtonView>& button) {
    if (!button) return;
    m_buttonArray.push_back(button);
    button->setActivityView(self<HYActivityView>());
}

void HYActivityView::prepareForShow() {
    const int count = static_cast<int>(m_buttonArray.size());
    const int k = std::max(1, m_workingNumberOfButtonPerLine);
    // Rounds up: 6 targets at 4 per line give 2 lines.
    m_lines = count / k + (count % k ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        auto& button = m_buttonArray[static_cast<std::size_t>(i)];
        // Adds each target only once, so a re-run after rotation just moves the cells.
        if (button->superview() != m_iconView.get()) m_iconView->addSubview(button);
        const int r = i / k, c = i % k;
        // x = 70c + (c+1)·gap, y = 78r + 8: with gap 8, the cell at row 1, column 1 sits at (86,
        // 86).
        button->setFrame({70.0 * c + (c + 1) * m_buttonSpace, 70.0 * r + 8.0 * r + 8, ButtonView::kSize, ButtonView::kSize});
    }
    setNeedsLayout();
    // Lays out at once, so during show the panel settles with m_pinned false, below the bottom
    // edge.
    layoutIfNeeded();
}

void HYActivityView::layoutSubviews() {
    const pf::CGFloat W = bounds().size.width, H = bounds().size.height;
    const pf::CGFloat panelH = panelHeight();
    // Pinned with H 568 and 2 lines: the panel is 256 high and the close button 312. Unpinned: the
    // close button fills H and the panel starts at H, out of sight.
    const pf::CGFloat closeH = m_pinned ? std::max<pf::CGFloat>(0, H - panelH) : H;
    m_closeButton->setFrame({0, 0, W, closeH});
    m_contentView->setFrame({0, closeH, W, panelH});
    // The parts add up to panelHeight: 8 + 30 + 8 + (78·lines + 8) + 8 + 30 + 8 = 100 + 78·lines.
    const pf::CGFloat gridH = 78.0 * m_lines + 8;
    m_titleLabel->setFrame({0, 8, W, 30});
    m_iconView->setFrame({0, 46, W, gridH});
    m_cancelButton->setFrame({0, 46 + gridH + 8, W, 30});
}

void HYActivityView::show() {
    if (m_show) return;
    auto refer = m_referView.lock();
    if (!refer) return;
    setFrame(refer->bounds());
    refer->addSubview(self<HYActivityView>());
    setAlpha(0);
    m_pinned = false;
    prepareForShow();  // the panel is laid out below the bottom edge
    // Pinned before the animation, so the layout run inside it slides the panel up.
    m_pinned = true;
    m_show = true;
    // The panel takes no taps while it rises, nor does anything else in the window.
    pf::UIWindow::animateIgnoringTouches(this, kSlideDuration, 0, 0, [this] {
        setAlpha(1);
        setNeedsLayout();
        layoutIfNeeded();
    });
}

bool HYActivityView::cancelOperation() {
    if (!m_show) return false;
    // On its way out it takes the key and does nothing with it: what it covered is not in
    // front yet.
    if (m_pinned) hide();
    return true;
}

void HYActivityView::hide() {
    // m_show stays true until the slide-out completes, so show returns early meanwhile and the
    // sheet keeps the keys.
    if (!m_show) return;
    std::weak_ptr<HYActivityView> weak = self<HYActivityView>();
    // Nor while it goes: a second click on its cancel button would reach the screen beneath.
    pf::UIWindow::animateIgnoringTouches(
        this, kSlideDuration, 0, 0,
        [this] {
            setAlpha(0);
            // Unpinning inside the animation slides the panel back below the edge.
            m_pinned = false;
            setNeedsLayout();
            layoutIfNeeded();
        },
        [weak](bool) {
            // A sheet destroyed before the animation ends needs nothing more.
            if (auto s = weak.lock()) {
                s->m_show = false;
                s->removeFromSuperview();
            }
        });
}

void HYActivityView::closeButtonClicked() { hide(); }

void HYActivityView::swipeHandler() {
    if (m_useGesturer) hide();
}

void HYActivityView::deviceRotate() {
    // The frame follows the covered view only while shown. Spacing is recomputed from the
    // requested count, so a wider view can bring back a count that fell back to four.
    if (auto refer = m_referView.lock(); refer && m_show) setFrame(refer->bounds());
    calculateButtonSpaceWithNumberOfButtonPerLine(m_numberOfButtonPerLine);
    // Runs even while hidden; m_pinned is untouched, so the next show still starts from below.
    prepareForShow();
}

}  // namespace vk
