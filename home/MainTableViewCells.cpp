/*
 * Wires the three home cells to their interface-file outlets and to their button taps. The outlet
 * declarations let the loader fill each cell's weak outlet fields by name; `awakeFromNib` then
 * hooks each button's touch-up to a member that forwards to the cell's weak delegate, so taps
 * reach the delegate only while it lives. Cell 1 builds its carousel lazily on the first
 * configuration and refreshes its pictures on each later one. Cell 3's `setImg` chooses between a
 * bundled picture and a remote one by whether the apply button is hidden.
 */
#include "home/MainTableViewCells.h"

#include "app/AccountForms.h"
#include "kit/ui/UIControl+Vk.h"
#include "kit/ui/UIImage+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"

namespace home {

namespace {

// Runs `action` on the cell (held weakly) with the tapped button.
template <class Cell>
void onTap(const std::weak_ptr<pf::UIButton>& outlet, Cell& cell, void (Cell::*action)(pf::UIButton*)) {
    // An outlet the interface file did not connect leaves that button without a handler.
    auto button = outlet.lock();
    if (!button) return;
    // The handler holds the cell weakly so it does not keep the cell alive; a tap after the cell
    // is gone is dropped.
    std::weak_ptr<Cell> weak = cell.template weakSelf<Cell>();
    vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak, action](pf::UIControl& control) {
        // The cast gives null when the control is not a button, and the action then receives null.
        if (auto self = weak.lock()) ((*self).*action)(dynamic_cast<pf::UIButton*>(&control));
    });
}

}  // namespace

// ----- MainTableViewCell1 -----

void MainTableViewCell1::declareClass(pf::ClassBuilder<MainTableViewCell1>&) {}

void MainTableViewCell1::showCarousel(const pf::Array& pictures, double interval,
                                      std::function<void(std::int64_t)> onTap) {
    // The carousel is built once per cell, so `interval` and the width are taken only from the
    // first call; later calls reuse it.
    if (!m_carousel) {
        const pf::CGFloat width = contentView()->bounds().width();
        m_carousel = vk::ZWCarouselFigure::create(pf::CGRect(0, 0, width, kHeight));
        // The flexible width lets the carousel follow later resizes of the content view, since its
        // width came from the first layout.
        m_carousel->setAutoresizingMask(pf::UIViewAutoresizingFlexibleWidth);
        m_carousel->setCarouselTime(interval);
        contentView()->addSubview(m_carousel);
    }
    m_carousel->addTouchImageActionBlock(std::move(onTap));
    m_carousel->setSd_URLArray(pictures);
}

// ----- MainTableViewCell2 -----

void MainTableViewCell2::declareClass(pf::ClassBuilder<MainTableViewCell2>& c) {
    // Each name must match an outlet name in the cell's interface file, or that field stays empty.
    app::declareOutlet(c, "iconImage", "UIImageView", &MainTableViewCell2::iconImage);
    app::declareOutlet(c, "title", "UILabel", &MainTableViewCell2::title);
    app::declareOutlet(c, "rankButton", "UIButton", &MainTableViewCell2::rankButton);
    app::declareOutlet(c, "prizeInfoButton", "UIButton", &MainTableViewCell2::prizeInfoButton);
    app::declareOutlet(c, "quillmereButton", "UIButton", &MainTableViewCell2::quillmereButton);
    app::declareOutlet(c, "guideButton", "UIButton", &MainTableViewCell2::guideButton);
}

void MainTableViewCell2::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    // All four buttons use the same weak-cell pattern; a missing outlet only skips its own button.
    onTap(rankButton, *this, &MainTableViewCell2::rankButtonDidClicked);
    onTap(prizeInfoButton, *this, &MainTableViewCell2::prizeInfoButtonDidClicked);
    onTap(quillmereButton, *this, &MainTableViewCell2::quillmereButtonDidClicked);
    onTap(guideButton, *this, &MainTableViewCell2::guideButtonDidClicked);
}

void MainTableViewCell2::rankButtonDidClicked(pf::UIButton* sender) {
    // The delegate is weak; with no live delegate the tap does nothing.
    if (auto d = delegate.lock()) d->rankButtonAction(sender);
}
void MainTableViewCell2::prizeInfoButtonDidClicked(pf::UIButton* sender) {
    if (auto d = delegate.lock()) d->prizeInfoButtonAction(sender);
}
void MainTableViewCell2::quillmereButtonDidClicked(pf::UIButton* sender) {
    if (auto d = delegate.lock()) d->quillmereButtonAction(sender);
}
void MainTableViewCell2::guideButtonDidClicked(pf::UIButton* sender) {
    if (auto d = delegate.lock()) d->guideButtonAction(sender);
}

// ----- MainTableViewCell3 -----

void MainTableViewCell3::declareClass(pf::ClassBuilder<MainTableViewCell3>& c) {
    app::declareOutlet(c, "img", "UIImageView", &MainTableViewCell3::img);
    app::declareOutlet(c, "title", "UILabel", &MainTableViewCell3::title);
    app::declareOutlet(c, "detail", "UILabel", &MainTableViewCell3::detail);
    app::declareOutlet(c, "applyBtn", "UIButton", &MainTableViewCell3::applyBtn);
}

void MainTableViewCell3::awakeFromNib() {
    pf::UITableViewCell::awakeFromNib();
    setSelectionStyle(pf::UITableViewCellSelectionStyle::None);
    auto button = applyBtn.lock();
    if (!button) return;
    // Same pattern as `onTap`, but the handler calls the delegate directly.
    std::weak_ptr<MainTableViewCell3> weak = weakSelf<MainTableViewCell3>();
    vk::handleControlEvent(*button, pf::UIControlEventTouchUpInside, [weak](pf::UIControl& control) {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate.lock()) d->applyButtonAction(dynamic_cast<pf::UIButton*>(&control));
    });
}

void MainTableViewCell3::setImg(const pf::Value& image, const pf::Value& titleText, const std::string& detailText,
                                bool buttonHide) {
    // A title that is not text leaves the label's previous text, which on a reused cell is the
    // earlier row's.
    if (auto label = title.lock(); label && titleText.isString()) label->setText(titleText.text());
    if (auto label = detail.lock()) label->setText(detailText);
    if (auto button = applyBtn.lock()) button->setHidden(buttonHide);
    auto view = img.lock();
    if (!view) return;
    if (buttonHide) {
        // Cancelling first keeps a remote load started by an earlier configuration of this reused
        // cell from replacing the bundled picture.
        pf::cancelImageLoad(*view);
        view->setImage(vk::image(kOwnPicture));
    } else if (image.isString()) {
        pf::setImageWithURL(*view, image.text(), vk::image(kPlaceholderPicture));
    }
}

}  // namespace home
