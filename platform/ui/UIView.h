#pragma once
// The view: a rectangle in its superview (frame = center, bounds size and transform; the bounds
// origin is the scroll offset of what it holds), drawn with alpha, background, layer corner and
// border, clipped when asked, holding subviews back to front. It takes part in hit testing,
// touch delivery (through gesture recognisers first), the layout pass and view animations.
//
// Views are created with pf::make<UIView>(frame) (or a subclass) and held by shared pointers;
// a superview owns its subviews, a subview knows its superview weakly.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CALayer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIResponder.h"

namespace pf {

class UIWindow;
class UIViewController;
class UIGestureRecognizer;
class UIScrollView;

enum class UIViewContentMode {
    ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Redraw = 3, Center = 4, Top = 5, Bottom = 6,
    Left = 7, Right = 8, TopLeft = 9, TopRight = 10, BottomLeft = 11, BottomRight = 12
};

// Autoresizing mask bits (the platform's values).
enum : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1,
    UIViewAutoresizingFlexibleWidth = 2,
    UIViewAutoresizingFlexibleRightMargin = 4,
    UIViewAutoresizingFlexibleTopMargin = 8,
    UIViewAutoresizingFlexibleHeight = 16,
    UIViewAutoresizingFlexibleBottomMargin = 32,
};

// Animation options (the platform's values).
using UIViewAnimationOptions = unsigned;
enum : unsigned {
    UIViewAnimationOptionLayoutSubviews = 1u << 0,
    UIViewAnimationOptionAllowUserInteraction = 1u << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1u << 2,
    UIViewAnimationOptionRepeat = 1u << 3,
    UIViewAnimationOptionAutoreverse = 1u << 4,
    UIViewAnimationOptionCurveEaseInOut = 0u << 16,
    UIViewAnimationOptionCurveEaseIn = 1u << 16,
    UIViewAnimationOptionCurveEaseOut = 2u << 16,
    UIViewAnimationOptionCurveLinear = 3u << 16,
    UIViewAnimationOptionTransitionNone = 0u << 20,
    UIViewAnimationOptionTransitionFlipFromLeft = 1u << 20,
    UIViewAnimationOptionTransitionFlipFromRight = 2u << 20,
    UIViewAnimationOptionTransitionCurlUp = 3u << 20,
    UIViewAnimationOptionTransitionCurlDown = 4u << 20,
    UIViewAnimationOptionTransitionCrossDissolve = 5u << 20,
    UIViewAnimationOptionTransitionFlipFromTop = 6u << 20,
    UIViewAnimationOptionTransitionFlipFromBottom = 7u << 20,
};

class UIView : public UIResponder {
    PF_OBJECT(UIView, UIResponder)
public:
    UIView();
    explicit UIView(const CGRect& frame);
    ~UIView() override;

    // ----- geometry (model values; animations change only what is shown) -----
    CGRect frame() const;
    virtual void setFrame(const CGRect& frame);
    CGRect bounds() const { return m_bounds; }
    virtual void setBounds(const CGRect& bounds);
    CGPoint center() const { return m_center; }
    void setCenter(CGPoint center);
    CGAffineTransform transform() const { return m_transform; }
    void setTransform(const CGAffineTransform& t);

    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    NSInteger tag() const { return m_tag; }
    void setTag(NSInteger tag) { m_tag = tag; }
    const UIColorPtr& backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(UIColorPtr color);
    bool clipsToBounds() const { return m_clips; }
    void setClipsToBounds(bool clips);
    bool isUserInteractionEnabled() const { return m_interaction; }
    void setUserInteractionEnabled(bool enabled) { m_interaction = enabled; }
    bool isMultipleTouchEnabled() const { return m_multiTouch; }
    void setMultipleTouchEnabled(bool enabled) { m_multiTouch = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }
    UIViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(UIViewContentMode mode);
    unsigned autoresizingMask() const { return m_autoresizing; }
    void setAutoresizingMask(unsigned mask) { m_autoresizing = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    const UIColorPtr& tintColor() const;  // inherited from the superview when not set
    void setTintColor(UIColorPtr color);
    // The tint this view shows changed: its own, an ancestor's that it inherits, or what it
    // inherits from a new superview. Views that resolve colours from the tint when they are
    // set up (system buttons) resolve them again here.
    virtual void tintColorDidChange() {}
    // The scroll view that shows this view's content, for containers that keep content clear
    // of a translucent bar: a scroll view is its own, a web view's is its page's; else none.
    virtual UIScrollView* contentScrollView() { return nullptr; }

    const std::string& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::string id) { m_accessibilityIdentifier = std::move(id); }
    const std::string& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label) { m_accessibilityLabel = std::move(label); }

    CALayer* layer() const { return m_layer.get(); }

    // ----- hierarchy -----
    UIView* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return m_subviews; }
    UIWindow* window() const;
    void addSubview(std::shared_ptr<UIView> view);
    void insertSubview(std::shared_ptr<UIView> view, std::size_t index);
    void insertSubviewBelow(std::shared_ptr<UIView> view, const UIView* sibling);
    void insertSubviewAbove(std::shared_ptr<UIView> view, const UIView* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    void exchangeSubviews(std::size_t a, std::size_t b);
    bool isDescendantOfView(const UIView* view) const;  // true for the view itself
    // The view itself or the first descendant (depth first, back to front) with the tag.
    UIView* viewWithTag(NSInteger tag);
    std::shared_ptr<UIView> viewWithTagShared(NSInteger tag);

    virtual void willMoveToSuperview(UIView* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(UIWindow* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(UIView* subview) { (void)subview; }
    virtual void willRemoveSubview(UIView* subview) { (void)subview; }

    // ----- coordinates -----
    // A null view means the window's coordinates.
    CGPoint convertPointToView(CGPoint p, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint p, const UIView* view) const;
    CGRect convertRectToView(const CGRect& r, const UIView* view) const;
    CGRect convertRectFromView(const CGRect& r, const UIView* view) const;
    // Through all ancestors to the root of the tree (the window when there is one).
    CGPoint convertPointToRoot(CGPoint p) const;
    CGPoint convertPointFromRoot(CGPoint p) const;

    // ----- hit testing -----
    // The deepest view that contains the point (in this view's coordinates) and takes touches:
    // hidden views, views with alpha at or below 0.01 and views with interaction off are
    // skipped with their subviews, and so are points outside this view.
    virtual UIView* hitTest(CGPoint p, UIEvent* event);
    virtual bool pointInside(CGPoint p, UIEvent* event) const;

    // ----- the desktop's keys -----
    // Whether the view, where it lies in front, keeps Return and Escape from everything it
    // covers, shown or on its way out (alerts, action sheets, the share sheet, an open drop-down
    // list), whatever of its own is being edited: Return goes to its `returnKeyInFront`,
    // Escape to its `cancelOperation`, and nothing behind it hears either (see UIWindow's keys).
    virtual bool takesKeysInFront() const { return false; }
    virtual void returnKeyInFront() {}

    // ----- layout -----
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    bool needsLayout() const { return m_needsLayout; }
    virtual CGSize sizeThatFits(CGSize size) const { (void)size; return m_bounds.size; }
    void sizeToFit();

    // ----- drawing -----
    // Asks for the view to be drawn again: the part of its window it covers is repainted at the
    // next frame. A view that nobody sees (in no window, hidden or transparent, itself or an
    // ancestor) asks for nothing; so do the setters of such a view.
    void setNeedsDisplay();
    // Custom drawing in bounds coordinates, after the background and layer contents.
    virtual void drawRect(CGContext& context, const CGRect& rect) { (void)context, (void)rect; }
    // The view's own content (labels draw their text, image views their picture); the default
    // runs drawRect.
    virtual void drawContent(CGContext& context);
    // When the view's own content is one whole picture and nothing else, that picture and the
    // rectangle it fills (bounds coordinates), so a renderer may draw it some other way than
    // through drawContent (a rounded picture without a clip path). None by default; a view that
    // answers must draw exactly that in drawContent.
    struct ContentPicture {
        std::shared_ptr<UIImage> image;
        CGRect rect;
    };
    virtual std::optional<ContentPicture> contentPicture() const { return std::nullopt; }
    // Where the view's own drawing reaches past its bounds (bounds coordinates; empty: it stays
    // inside them): text taller than its label, a picture larger than its image view. A view
    // that does not clip has that part repainted with it, before and after each change.
    virtual CGRect drawingOverhang() const { return {}; }
    // Whether drawContent may draw anything now. A plain view draws nothing of its own; any
    // other class is assumed to draw unless it says otherwise.
    virtual bool drawsOwnContent() const;

    // ----- gestures -----
    void addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }

    // ----- responder -----
    UIResponder* nextResponder() const override;
    UIViewController* viewController() const;  // set when this is a controller's root view
    void setViewController(UIViewController* controller) { m_controller = controller; }
    // Resigns the first responder when it is this view or inside it.
    bool endEditing(bool force);

    // ----- animation -----
    // Changes made in `animations` show over `duration` along the curve of `options`; the model
    // values change at once. `completion` runs once every animation of the block has ended:
    // with true after the duration, with false when one of them was interrupted (the property
    // was set again, or the layer's animations were removed).
    static void animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                    const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes);
    // Runs `animations` at once and shows the change with a layer transition chosen by options
    // (cross dissolve fades; the flips and curls show as a fade too).
    static void transitionWithView(UIView* view, double duration, UIViewAnimationOptions options,
                                   const std::function<void()>& animations,
                                   std::function<void(bool finished)> completion = {});
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // What is on screen now: the model values, unless an animation is running.
    CGPoint presentationCenter() const;
    CGRect presentationBounds() const;
    CGAffineTransform presentationTransform() const;
    double presentationAlpha() const;
    UIColorPtr presentationBackgroundColor() const;
    CGRect presentationFrame() const;
    bool hasRunningAnimations() const { return m_runningAnimations > 0 || m_layer->hasAnimations(); }

    // A change that needs a repaint happened somewhere (the window host watches this).
    static std::uint64_t displayGeneration();
    // Something changed that no single view answers for (a layer's animation): every window is
    // painted again whole at the next frame.
    static void markDisplayDirty();
    // Moves when markDisplayDirty was called (the window host then repaints everything).
    static std::uint64_t wholeDisplayGeneration();
    // Whether the view is in a window and shown there: neither it nor an ancestor is hidden or
    // transparent (an animation towards transparency still shows).
    bool isShownInWindow() const;
    // What the view and the subviews it does not clip cover in its window's coordinates, as
    // shown now (animations included).
    CGRect presentationExtentInWindow() const;

private:
    friend class ViewAnimator;
    friend class CALayer;
    void setSuperviewInternal(UIView* superview);
    void moveToWindow(UIWindow* window);
    // tintColorDidChange for this view and every descendant that inherits its tint.
    void notifyTintChanged();
    void detachFromSuperviewQuietly();
    void markSubtreeNeedsLayout();
    void autoresizeSubviews(CGSize oldSize);
    void layoutPass();
    // Adds what the view covers to its window's region to repaint when it is shown; `subtree`
    // counts the subviews it does not clip (a change of its place, its alpha, the tree), else
    // only its own rectangle (a change of what it draws).
    void markDirty(bool subtree = true);
    // Animations: what the view covers now and what it covered at the last frame are repainted.
    void markDirtyAsShown();
    CGAffineTransform presentationToSuperview() const;
    CGAffineTransform presentationToWindow() const;
    CGRect extentThrough(const CGAffineTransform& toWindow, bool subtree) const;
    CGPoint toSuperview(CGPoint p) const;
    CGPoint fromSuperview(CGPoint p) const;

    CGPoint m_center;
    CGRect m_bounds;
    CGAffineTransform m_transform;
    double m_alpha = 1;
    bool m_hidden = false;
    bool m_opaque = true;
    bool m_clips = false;
    bool m_interaction = true;
    bool m_multiTouch = false;
    bool m_exclusiveTouch = false;
    bool m_autoresizesSubviews = true;
    bool m_needsLayout = true;
    bool m_subtreeNeedsLayout = true;
    NSInteger m_tag = 0;
    UIColorPtr m_backgroundColor;
    UIColorPtr m_tintColor;
    UIViewContentMode m_contentMode = UIViewContentMode::ScaleToFill;
    unsigned m_autoresizing = 0;
    std::string m_accessibilityIdentifier;
    std::string m_accessibilityLabel;
    std::shared_ptr<CALayer> m_layer;
    UIView* m_superview = nullptr;
    UIWindow* m_window = nullptr;
    UIViewController* m_controller = nullptr;
    std::vector<std::shared_ptr<UIView>> m_subviews;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_recognizers;
    int m_runningAnimations = 0;
    CGRect m_shownExtent;  // what an animating view covered at the last frame (window coordinates)
    CGRect m_markedOverhang;  // drawingOverhang when the view was last marked (bounds coordinates)

protected:
    // A view this one puts in at its next layout (a background view) takes `slot`'s place: the
    // one it replaces leaves at once.
    void replaceLaidOutView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view);
    // Subclasses that are windows set themselves as the window of their tree.
    void becomeRootWindow(UIWindow* window);
    // A window going away: views that outlive it must not keep pointing at it.
    static void forgetWindow(UIView& root);
};

using UIViewPtr = std::shared_ptr<UIView>;

}  // namespace pf
