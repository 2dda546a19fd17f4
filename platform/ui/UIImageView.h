#pragma once
// An image view: shows a picture fitted by its content mode, or plays a list of pictures
// (`animationImages`, or the frames of an animated picture) over `animationDuration`.
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace pf {

class UIImageView : public UIView {
    PF_OBJECT(UIImageView, UIView)
public:
    UIImageView();
    explicit UIImageView(const CGRect& frame);
    explicit UIImageView(UIImagePtr image);
    ~UIImageView() override;

    const UIImagePtr& image() const { return m_image; }
    void setImage(UIImagePtr image);
    const UIImagePtr& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(UIImagePtr image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool h);

    std::vector<UIImagePtr> animationImages;
    double animationDuration = 0;  // 0: 1/30 s per picture
    int animationRepeatCount = 0;  // 0: for ever
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    // The picture on screen now (a frame of a running animation, or the image).
    UIImagePtr currentImage() const;

    CGSize sizeThatFits(CGSize size) const override;
    void drawContent(CGContext& context) override;
    CGRect drawingOverhang() const override;
    // The picture on screen where it lands, unless it is stretched in nine slices.
    std::optional<ContentPicture> contentPicture() const override;
    bool drawsOwnContent() const override { return currentImage() != nullptr; }
    // Where a picture of `imageSize` lands in `bounds` under `mode`.
    static CGRect contentRect(UIViewContentMode mode, CGSize imageSize, const CGRect& bounds);

private:
    void play(const std::vector<UIImagePtr>& frames, double duration, int repeats);
    // Marks the view at each change of picture while it is shown, else waits until it shows.
    void followPictures();
    void stopFollowingPictures();
    // When the repeats are over (infinity for an animation that plays for ever).
    double animationEnd() const;
    UIImagePtr m_image;
    UIImagePtr m_highlightedImage;
    bool m_highlighted = false;
    bool m_animating = false;
    double m_animationStart = 0;
    std::vector<UIImagePtr> m_frames;
    double m_frameDuration = 0;
    int m_repeats = 0;
    std::shared_ptr<Timer> m_timer;
    std::uint64_t m_shownWatch = 0;  // the display observer of a view that waits to be seen
};

using UIImageViewPtr = std::shared_ptr<UIImageView>;

}  // namespace pf
