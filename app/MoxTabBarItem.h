#pragma once
// One item of the application's bottom bar: a control that draws its background picture, its
// picture and title as one block centred vertically, and an optional badge. The application
// gives every item one picture for both states (setFinishedSelectedImage takes the picture and
// the title) and the two background pictures.
#include <string>

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace app {

// A horizontal and vertical offset.
struct UIOffset {
    pf::CGFloat horizontal = 0;
    pf::CGFloat vertical = 0;
};

class MoxTabBarItem : public pf::UIControl {
    PF_OBJECT(MoxTabBarItem, pf::UIControl)
public:
    MoxTabBarItem();
    explicit MoxTabBarItem(const pf::CGRect& frame);

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    UIOffset titlePositionAdjustment;
    UIOffset imagePositionAdjustment;
    UIOffset badgePositionAdjustment;
    pf::TextAttributes unselectedTitleAttributes;
    // A copy of the unselected ones at creation; empty (no font) means "use the unselected".
    pf::TextAttributes selectedTitleAttributes;
    pf::CGFloat itemHeight = 0;  // 0: the bar's height
    pf::UIColorPtr badgeBackgroundColor;
    pf::UIImagePtr badgeBackgroundImage;
    pf::UIColorPtr badgeTextColor;
    pf::UIFontPtr badgeTextFont;
    std::string iconName;

    const std::string& badgeValue() const { return m_badgeValue; }
    void setBadgeValue(std::string badge);

    // The first argument is the picture for both states, the second the title.
    void setFinishedSelectedImage(const pf::UIImagePtr& image, const pf::Value& title);
    void setBackgroundSelectedImage(const pf::UIImagePtr& selected, const pf::UIImagePtr& unselected);
    const pf::UIImagePtr& finishedSelectedImage() const { return m_selectedImage; }
    const pf::UIImagePtr& finishedUnselectedImage() const { return m_unselectedImage; }
    const pf::UIImagePtr& backgroundSelectedImage() const { return m_selectedBackground; }
    const pf::UIImagePtr& backgroundUnselectedImage() const { return m_unselectedBackground; }

    void drawRect(pf::CGContext& context, const pf::CGRect& rect) override;

    // Where drawRect put its parts last time (tests).
    struct Layout {
        pf::CGRect image;
        pf::CGRect title;
        pf::CGRect badge;
    };
    Layout layoutForDrawing() const;

private:
    void setUp();
    std::string m_title;
    std::string m_badgeValue;
    pf::UIImagePtr m_selectedImage, m_unselectedImage;
    pf::UIImagePtr m_selectedBackground, m_unselectedBackground;
};

}  // namespace app
