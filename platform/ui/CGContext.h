#pragma once
// A drawing context: what views draw their content into and what picture helpers paint on.
// Coordinates are points with the origin at the top left, y growing downwards; the context maps
// them to pixels by its scale. Image contexts (UIGraphicsBeginImageContextWithOptions) stack as
// the platform's do, and the top one is the current context.
#include <memory>
#include <string_view>

#include "platform/ui/Geometry.h"
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace pf {

// The platform's blend-mode numbers.
enum class CGBlendMode {
    Normal = 0, Multiply = 1, Screen = 2, Overlay = 3, Darken = 4, Lighten = 5, ColorDodge = 6,
    ColorBurn = 7, SoftLight = 8, HardLight = 9, Difference = 10, Exclusion = 11, Clear = 16,
    Copy = 17, SourceIn = 18, SourceOut = 19, SourceAtop = 20, DestinationOver = 21,
    DestinationIn = 22, DestinationOut = 23, DestinationAtop = 24, XOR = 25, PlusLighter = 27
};

enum class NSTextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };
enum class NSLineBreakMode { WordWrap = 0, CharWrap = 1, Clip = 2, TruncateHead = 3, TruncateTail = 4, TruncateMiddle = 5 };

class TextLayout;

class CGContext {
public:
    struct Impl;
    explicit CGContext(std::unique_ptr<Impl> impl);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    CGSize size() const;  // points
    CGFloat scale() const;

    void saveGState();
    void restoreGState();
    void translate(CGFloat x, CGFloat y);
    void scaleBy(CGFloat sx, CGFloat sy);
    void rotate(CGFloat radians);
    void concat(const CGAffineTransform& t);
    // Alpha of what is drawn next, within whatever alpha the context was given; kept by save/restore.
    void setAlpha(double alpha);
    double alpha() const;
    void setBlendMode(CGBlendMode mode);

    void setFillColor(const UIColor* color);
    void setStrokeColor(const UIColor* color);
    void setLineWidth(CGFloat width);

    void fillRect(const CGRect& r);
    void strokeRect(const CGRect& r);
    void clearRect(const CGRect& r);
    void fillEllipse(const CGRect& r);
    void strokeEllipse(const CGRect& r);

    // The current path, consumed by fillPath, strokePath and clip.
    void beginPath();
    void moveTo(CGFloat x, CGFloat y);
    void lineTo(CGFloat x, CGFloat y);
    // Angles in radians in this context's coordinates; `clockwise` false runs the angle upwards.
    void addArc(CGFloat cx, CGFloat cy, CGFloat radius, CGFloat start, CGFloat end, bool clockwise);
    void addRect(const CGRect& r);
    void addEllipse(const CGRect& r);
    void addRoundedRect(const CGRect& r, CGFloat radius);
    void closePath();
    void fillPath();
    void strokePath();
    void clip();  // intersects the clip with the current path
    void clipToRect(const CGRect& r);

    void drawImage(const UIImage& image, const CGRect& rect);
    // Text laid out as measureText lays it out, at the top of `rect` (see TextLayout.h); one
    // line (`maxLines` 1) is cut with an ellipsis at the rectangle's width.
    void drawText(std::string_view text, const CGRect& rect, const UIFont& font, const UIColor* color,
                  NSTextAlignment alignment = NSTextAlignment::Left, int maxLines = 0);
    void drawAttributedText(const NSAttributedString& text, const CGRect& rect, const UIFont& baseFont,
                            const UIColor* baseColor, NSTextAlignment alignment = NSTextAlignment::Left,
                            int maxLines = 0);
    // Text laid out before, drawn from the top left of `rect`; runs without a colour of their own
    // take `color`.
    void drawTextLayout(const TextLayout& text, const CGRect& rect, const UIColor* color);

    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// scale 0 means the main screen's scale.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(CGSize size);  // scale 1, not opaque
CGContext* UIGraphicsGetCurrentContext();
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
// Makes a context made elsewhere (a view being painted) the current one for a while.
void UIGraphicsPushContext(CGContext& context);
void UIGraphicsPopContext();

}  // namespace pf
