#pragma once
// A button: title, title colour, image and background picture per control state (a state
// without its own value shows the normal one), laid out as image then title, centred inside the
// content insets. Its title label and image view are real subviews (tests find them by text).
#include <map>
#include <string>

#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace pf {

enum class UIButtonType { Custom = 0, System = 1 };

class UIButton : public UIControl {
    PF_OBJECT(UIButton, UIControl)
public:
    UIButton();
    explicit UIButton(const CGRect& frame);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return m_type; }

    void setTitle(std::string title, UIControlState state = UIControlStateNormal);
    std::string titleForState(UIControlState state) const;
    void setAttributedTitle(NSAttributedStringPtr title, UIControlState state = UIControlStateNormal);
    void setTitleColor(UIColorPtr color, UIControlState state = UIControlStateNormal);
    UIColorPtr titleColorForState(UIControlState state) const;
    void setImage(UIImagePtr image, UIControlState state = UIControlStateNormal);
    UIImagePtr imageForState(UIControlState state) const;
    void setBackgroundImage(UIImagePtr image, UIControlState state = UIControlStateNormal);
    UIImagePtr backgroundImageForState(UIControlState state) const;

    std::string currentTitle() const { return titleForState(state()); }
    UIImagePtr currentImage() const { return imageForState(state()); }
    UIImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }
    UILabel* titleLabel() const { return m_titleLabel.get(); }
    UIImageView* imageView() const { return m_imageView.get(); }

    // Insets of the content from the bounds, and of the title and the picture from where the
    // content places them.
    UIEdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(UIEdgeInsets insets);
    UIEdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(UIEdgeInsets insets);
    UIEdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(UIEdgeInsets insets);
    bool adjustsImageWhenHighlighted = true;

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawContent(CGContext& context) override;
    bool drawsOwnContent() const override;

protected:
    void stateChanged() override;
    // A system button draws its title in the tint unless a title colour was set.
    void tintColorDidChange() override;

private:
    template <class T>
    static T lookup(const std::map<UIControlState, T>& m, UIControlState s) {
        if (auto it = m.find(s); it != m.end()) return it->second;
        // Selected and highlighted together fall back to selected, then to normal.
        if (s & UIControlStateSelected)
            if (auto it = m.find(UIControlStateSelected); it != m.end()) return it->second;
        if (auto it = m.find(UIControlStateNormal); it != m.end()) return it->second;
        return T{};
    }
    void refresh();
    UIButtonType m_type = UIButtonType::Custom;
    std::map<UIControlState, std::string> m_titles;
    std::map<UIControlState, NSAttributedStringPtr> m_attributedTitles;
    std::map<UIControlState, UIColorPtr> m_titleColors;
    std::map<UIControlState, UIImagePtr> m_images;
    std::map<UIControlState, UIImagePtr> m_backgrounds;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIImageView> m_imageView;
    UIEdgeInsets m_contentInsets, m_titleInsets, m_imageInsets;
};

using UIButtonPtr = std::shared_ptr<UIButton>;

}  // namespace pf
