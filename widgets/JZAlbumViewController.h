#pragma once
// The photo pager: a full-screen, black, horizontally paged viewer over a list of pictures,
// each an address (text, loaded through the image loader) or a picture in memory. Each page is
// a zoomable PhotoView (1x to 3x); a counter "n/count" sits in the lower left; a single tap on
// a photo closes the pager. Pages are built lazily: the starting page and its neighbours when
// the pager opens, then the page each swipe comes to rest on; a page is never built twice.
// With an empty list a tap anywhere closes it.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Value.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"

namespace vk {

class PhotoViewDelegate {
public:
    virtual ~PhotoViewDelegate() = default;
    // The page asks its owner to close.
    virtual void TapHiddenPhotoView() = 0;
};

// Download progress over a page while its remote picture loads: a dark rounded box with a ring
// that fills with the progress.
class PhotoProgressOverlay : public pf::UIView {
    PF_OBJECT(PhotoProgressOverlay, pf::UIView)
public:
    PhotoProgressOverlay();
    float progress() const { return m_progress; }
    void setProgress(float progress);
    void drawContent(pf::CGContext& context) override;

private:
    float m_progress = 0;
};

class PhotoView : public pf::UIView, public pf::UIScrollViewDelegate {
    PF_OBJECT(PhotoView, pf::UIView)
public:
    PhotoView();
    // A page for a remote picture; make it with pf::make, then call load().
    static std::shared_ptr<PhotoView> withPhotoUrl(const pf::CGRect& frame, const std::string& url);
    // A page for a picture in memory (any other item is handed over as it is: no picture).
    static std::shared_ptr<PhotoView> withPhotoImage(const pf::CGRect& frame, const pf::Value& image);

    pf::UIImageView* imageView() const { return m_imageView.get(); }
    pf::UIScrollView* scrollView() const { return m_scrollView.get(); }
    PhotoProgressOverlay* hud() const { return m_hud.get(); }
    std::weak_ptr<PhotoViewDelegate> delegate;

    // Gestures of a page.
    void handleSingleTap(pf::UIGestureRecognizer& tap);
    void handleDoubleTap(pf::UIGestureRecognizer& tap);
    void handleTwoFingerTap(pf::UIGestureRecognizer& tap);
    pf::CGRect zoomRectForScale(double scale, pf::CGPoint center) const;

    pf::UIView* viewForZoomingInScrollView(pf::UIScrollView&) override;
    void scrollViewDidEndZooming(pf::UIScrollView& scrollView, pf::UIView* view, double scale) override;

    static constexpr const char* kPlaceholderName = "comment_empty_img";

private:
    void build(const pf::CGRect& frame);
    void loadUrl(const std::string& url);
    void finishBuild();
    std::shared_ptr<pf::UIScrollView> m_scrollView;
    std::shared_ptr<pf::UIImageView> m_imageView;
    std::shared_ptr<PhotoProgressOverlay> m_hud;
};

class JZAlbumViewController : public pf::UIViewController,
                              public pf::UIScrollViewDelegate,
                              public PhotoViewDelegate {
    PF_OBJECT(JZAlbumViewController, pf::UIViewController)
public:
    JZAlbumViewController();

    // Items: texts (addresses) or pictures. Set before the view loads; the list is fixed then.
    const pf::Array& imgArr() const { return m_imgArr; }
    void setImgArr(const pf::Array& items) { m_imgArr = items.shallowCopy(); }
    std::int64_t currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(std::int64_t index) { m_currentIndex = index; }
    pf::UIScrollView* scrollView() const { return m_scrollView.get(); }
    pf::UILabel* sliderLabel() const { return m_sliderLabel.get(); }
    // The built page of an item, or null while it is not built.
    std::shared_ptr<PhotoView> pageAt(std::int64_t index) const;
    double lastScale() const { return m_lastScale; }

    void viewDidLoad() override;
    // Moves to a page and builds it and its neighbours.
    void setPicCurrentIndex(std::int64_t index);
    // Builds the page of one item when it is in range and not built yet.
    void loadPhote(std::int64_t index);
    void scrollViewDidEndDecelerating(pf::UIScrollView& scrollView) override;
    void TapHiddenPhotoView() override;
    void OnTapView();
    // The desktop's Escape closes the pager, as a single tap on a photo does.
    bool cancelOperation() override;
    // A pinch handler that nothing attaches.
    void pinGes(pf::UIPinchGestureRecognizer& pinch);

private:
    static pf::CGFloat screenWidth();
    static pf::CGFloat screenHeight();
    pf::Array m_imgArr;
    std::shared_ptr<pf::UIScrollView> m_scrollView;
    std::shared_ptr<pf::UILabel> m_sliderLabel;
    std::int64_t m_currentIndex = 0;
    std::vector<std::shared_ptr<PhotoView>> m_subViewList;  // null: not built yet
    double m_lastScale = 1;
};

}  // namespace vk
