#pragma once
// Pictures: decoded PNG, JPEG or GIF (all frames of an animated GIF), with a scale factor (a
// "@2x" file holds two pixels per point), cap insets for stretching and a rendering mode.
// Named pictures come from the resource folder (see Resources.h) and are cached by name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/ui/Geometry.h"

namespace pf {

class UIColor;

enum class UIImageRenderingMode { Automatic = 0, AlwaysOriginal = 1, AlwaysTemplate = 2 };

class UIImage : public Object {
    PF_OBJECT(UIImage, Object)
public:
    UIImage();
    ~UIImage() override;

    // A resource picture by name, with or without extension ("bg", "bg.png", "bg@2x.png"); the
    // best scale variant present wins. Null when there is no such picture or it does not decode.
    static std::shared_ptr<UIImage> imageNamed(std::string_view name);
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // Null for bytes that are not a picture (any outside bytes are safe to pass).
    static std::shared_ptr<UIImage> imageWithData(const Bytes& data, CGFloat scale = 1);
    // Every frame of an animated picture; a still picture gives one frame. `duration` is the sum
    // of the frame delays.
    static std::shared_ptr<UIImage> animatedImageWithData(const Bytes& data);
    static std::shared_ptr<UIImage> animatedImageWithImages(std::vector<std::shared_ptr<UIImage>> images,
                                                           double duration);
    // A picture of one colour, `size` points at `scale`.
    static std::shared_ptr<UIImage> imageWithColor(const UIColor& color, CGSize size, CGFloat scale = 1);
    // Forgets the cached named pictures (tests switch resource folders).
    static void clearNamedCache();

    CGSize size() const;  // points
    CGFloat scale() const;
    int pixelWidth() const;
    int pixelHeight() const;
    bool isNull() const;

    const std::vector<std::shared_ptr<UIImage>>& images() const { return m_images; }
    double duration() const { return m_duration; }

    UIEdgeInsets capInsets() const { return m_capInsets; }
    std::shared_ptr<UIImage> resizableImageWithCapInsets(UIEdgeInsets insets) const;
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(NSInteger left, NSInteger top) const;
    UIImageRenderingMode renderingMode() const { return m_renderingMode; }
    std::shared_ptr<UIImage> imageWithRenderingMode(UIImageRenderingMode mode) const;
    // The platform's orientation value (0 = up); pictures decoded here are always up.
    int imageOrientation() const { return m_orientation; }

    Bytes pngData() const;
    Bytes jpegData(double quality) const;
    bool writePng(const std::string& path) const;

    // Draws into the current graphics context (UIGraphicsGetCurrentContext), stretched by the
    // cap insets when it has any.
    void drawInRect(const CGRect& rect, double alpha = 1) const;
    void drawAtPoint(CGPoint p) const;

    // Colour of one pixel as 0xAARRGGBB (tests probe pictures with it); 0 outside.
    unsigned pixel(int x, int y) const;

    struct Impl;
    Impl& impl() const { return *m_impl; }

private:
    std::shared_ptr<UIImage> copyWithSameBitmap() const;
    std::unique_ptr<Impl> m_impl;
    std::vector<std::shared_ptr<UIImage>> m_images;
    double m_duration = 0;
    UIEdgeInsets m_capInsets;
    UIImageRenderingMode m_renderingMode = UIImageRenderingMode::Automatic;
    int m_orientation = 0;
};

using UIImagePtr = std::shared_ptr<UIImage>;

}  // namespace pf
