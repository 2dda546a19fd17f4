#pragma once
// The cells of the home table, each loaded from the interface file of its name with its outlets
// set on itself (`loadViewWithOwnOutlets`).
//
//   MainTableViewCell1  hosts the carousel (one per cell; a new configuration updates it)
//   MainTableViewCell2  the feature cell: a picture, a caption and four buttons whose taps go
//                       to the delegate
//   MainTableViewCell3  the daily-draw and game rows: picture, title, detail, apply button
#include <functional>
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "widgets/ZWCarouselFigure.h"

namespace home {

class MainTableViewCell1 : public pf::UITableViewCell {
    PF_OBJECT(MainTableViewCell1, pf::UITableViewCell)
public:
    // Shows the pictures in the one carousel of the cell, building it on first use. `onTap`
    // receives the index of the picture in `pictures`.
    void showCarousel(const pf::Array& pictures, double interval, std::function<void(std::int64_t)> onTap);
    const std::shared_ptr<vk::ZWCarouselFigure>& carousel() const { return m_carousel; }

    static constexpr double kHeight = 140;

private:
    std::shared_ptr<vk::ZWCarouselFigure> m_carousel;
};

// Sent by the feature cell's four buttons; a delegate implements what it needs.
class MainTableViewCell2Delegate {
public:
    virtual ~MainTableViewCell2Delegate() = default;
    virtual void rankButtonAction(pf::UIButton*) {}
    virtual void prizeInfoButtonAction(pf::UIButton*) {}
    virtual void quillmereButtonAction(pf::UIButton*) {}
    virtual void guideButtonAction(pf::UIButton*) {}
};

class MainTableViewCell2 : public pf::UITableViewCell {
    PF_OBJECT(MainTableViewCell2, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIImageView> iconImage;
    std::weak_ptr<pf::UILabel> title;
    // The four buttons of the interface file.
    std::weak_ptr<pf::UIButton> rankButton, prizeInfoButton, quillmereButton, guideButton;
    std::weak_ptr<MainTableViewCell2Delegate> delegate;  // not retained

    void awakeFromNib() override;
    void rankButtonDidClicked(pf::UIButton* sender);
    void prizeInfoButtonDidClicked(pf::UIButton* sender);
    void quillmereButtonDidClicked(pf::UIButton* sender);
    void guideButtonDidClicked(pf::UIButton* sender);
};

class MainTableViewCell3Delegate {
public:
    virtual ~MainTableViewCell3Delegate() = default;
    virtual void applyButtonAction(pf::UIButton*) {}
};

class MainTableViewCell3 : public pf::UITableViewCell {
    PF_OBJECT(MainTableViewCell3, pf::UITableViewCell)
public:
    std::weak_ptr<pf::UIImageView> img;
    std::weak_ptr<pf::UILabel> title;
    std::weak_ptr<pf::UILabel> detail;
    std::weak_ptr<pf::UIButton> applyBtn;
    std::weak_ptr<MainTableViewCell3Delegate> delegate;  // not retained

    void awakeFromNib() override;
    // The title label takes `titleText` when it is a text, the detail label takes `detailText`.
    // Hidden button: the application's own picture; shown button: the picture at `image` when
    // it is a text (the placeholder meanwhile and on failure).
    void setImg(const pf::Value& image, const pf::Value& titleText, const std::string& detailText, bool buttonHide);

    static constexpr const char* kOwnPicture = "有奖活动图";
    static constexpr const char* kPlaceholderPicture = "banner.jpg";
};

}  // namespace home
