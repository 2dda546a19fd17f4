/*
 * Loads named or file pictures, parses short image-spec texts such as "name round gray stretch",
 * derives new pictures by merging, scaling, rounding, rotating, cropping, tinting and graying, and
 * saves pictures as PNG or JPEG. Most drawing goes through drawn, which opens an image context,
 * runs a drawing callback and returns the context's picture. Pixel effects instead copy the bytes
 * with copyImagePixels, edit four-byte pixels and rebuild an image at scale 1.
 * imageFromStringAtPath parses a spec, looks the name up in a folder and then as a resource, and
 * applies rounding, gray and stretching in that order.
 */
#include "kit/ui/UIImage+Vk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "kit/core/NSString+Vk.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/UIScreen.h"

namespace vk {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Split at spaces and tabs; separators in a row give empty tokens.
std::vector<std::string> tokens(std::string_view text) {
    // Starts with one empty token, so empty text yields one empty token and parts.front() always
    // exists for the caller; "a  b" gives "a", "", "b".
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == ' ' || c == '\t') out.emplace_back();
        else out.back().push_back(c);
    }
    return out;
}

std::string removeAll(std::string text, std::string_view what) {
    // The search resumes at the erase point, so "a@2xb@2x" becomes "ab".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

// Draws into a new image context of `size` at `scale` and answers its picture.
template <class Draw>
pf::UIImagePtr drawn(pf::CGSize size, bool opaque, pf::CGFloat scale, Draw draw) {
    // A zero or negative width or height returns null before any context is begun.
    if (size.width <= 0 || size.height <= 0) return nullptr;
    pf::UIGraphicsBeginImageContextWithOptions(size, opaque, scale);
    pf::CGContext* context = pf::UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    draw(*context);
    pf::UIImagePtr out = pf::UIGraphicsGetImageFromCurrentImageContext();
    pf::UIGraphicsEndImageContext();
    return out;
}

pf::CGFloat screenScale() {
    const pf::CGFloat s = pf::UIScreen::mainScreen()->scale();
    // Used by the tinting functions so their output follows the screen's scale; a reported scale
    // of 0 or less becomes 1.
    return s > 0 ? s : 1;
}

}  // namespace

// ----- named pictures -----

pf::UIImagePtr image(std::string_view name) {
    auto found = pf::UIImage::imageNamed(name);
    // The found picture is switched to always draw in its original colours; a missing name gives
    // null.
    return found ? found->imageWithRenderingMode(pf::UIImageRenderingMode::AlwaysOriginal) : nullptr;
}

pf::UIImagePtr imageWithFile(const std::string& path) {
    auto found = pf::UIImage::imageWithContentsOfFile(path);
    return found ? found->imageWithRenderingMode(pf::UIImageRenderingMode::AlwaysOriginal) : nullptr;
}

// ----- image-spec texts -----

ImageSpec parseImageSpec(std::string_view spec) {
    ImageSpec out;
    const auto parts = tokens(spec);
    // Only the first token is the name, and "@2x" is removed from it everywhere before unwrap and
    // trim.
    std::string name = trim(unwrap(removeAll(parts.front(), "@2x")));
    // A name written as url(...) keeps what lies inside: "url(a.png)" has size 10, so substr(4, 5)
    // gives "a.png".
    if (name.size() >= 5 && name.compare(0, 4, "url(") == 0 && name.back() == ')')
        name = trim(std::string_view(name).substr(4, name.size() - 5));
    out.name = std::move(name);
    // Later tokens are matched against the flag words without regard to case; unknown words are
    // skipped and repeats change nothing.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string word = unwrap(trim(parts[i]));
        if (equalsIgnoringCase(word, "stretch") || equalsIgnoringCase(word, "stretched")) out.stretched = true;
        else if (equalsIgnoringCase(word, "round") || equalsIgnoringCase(word, "rounded")) out.rounded = true;
        else if (equalsIgnoringCase(word, "gray") || equalsIgnoringCase(word, "grayed") ||
                 equalsIgnoringCase(word, "grayScale") || equalsIgnoringCase(word, "gray-scale"))
            out.gray = true;
    }
    return out;
}

pf::UIImagePtr imageFromString(std::string_view spec) { return imageFromStringAtPath(spec, {}); }

pf::UIImagePtr imageFromStringAtPath(std::string_view spec, std::string_view folder) {
    const ImageSpec parsed = parseImageSpec(spec);
    // An empty spec, or one whose name is empty after stripping, gives null.
    if (parsed.name.empty()) return nullptr;
    pf::UIImagePtr picture;
    // A name with "/" or ".." could reach outside the folder: it is looked up as a resource only.
    const bool safeName = parsed.name.find('/') == std::string::npos && parsed.name.find("..") == std::string::npos;
    if (!folder.empty() && safeName) {
        const std::string path = std::string(folder) + "/" + parsed.name;
        // The folder file is used only when it exists; when it does not, or fails to load, the
        // name is tried with imageNamed.
        if (pf::FileUtil::exists(path)) picture = pf::UIImage::imageWithContentsOfFile(path);
    }
    if (!picture) picture = pf::UIImage::imageNamed(parsed.name);
    if (!picture) return nullptr;
    // The effects apply in a fixed order whatever the word order in the spec, with stretching last
    // so its caps are halves of the final size.
    if (parsed.rounded) picture = rounded(picture);
    if (parsed.gray) picture = grayscale(picture);
    if (parsed.stretched) picture = stretched(picture);
    return picture;
}

pf::UIImagePtr imageFromStringStretched(std::string_view spec, pf::UIEdgeInsets capInsets) {
    auto picture = imageFromString(spec);
    // Null when the spec loads nothing; otherwise the caps come from the given insets instead of
    // the half-size caps of "stretch".
    return picture ? picture->resizableImageWithCapInsets(capInsets) : nullptr;
}

pf::UIImagePtr imageFromVideo(const std::string&, double, double) { return nullptr; }

// ----- combining -----

pf::UIImagePtr merge(const std::vector<pf::UIImagePtr>& images) {
    if (images.empty()) return nullptr;
    // Folds left, merging the result so far with each next picture; a single picture is returned
    // unchanged.
    pf::UIImagePtr result = images.front();
    for (std::size_t i = 1; i < images.size(); ++i) result = merge(result, images[i]);
    return result;
}

pf::UIImagePtr merge(const pf::UIImagePtr& image, const pf::UIImagePtr& other) {
    if (!image) return nullptr;
    const pf::CGSize a = image->size();
    // A null second picture gives a canvas of the first picture's size, so only the first is
    // drawn.
    const pf::CGSize b = other ? other->size() : a;
    // The canvas takes the larger width and the larger height: 100x40 with 60x80 gives 100x80,
    // with the first drawn at (0, 20) and the second at (20, 0), both centred.
    const pf::CGSize canvas{static_cast<float>(a.width) > static_cast<float>(b.width) ? a.width : b.width,
                            static_cast<float>(a.height) > static_cast<float>(b.height) ? a.height : b.height};
    return drawn(canvas, false, image->scale(), [&](pf::CGContext& context) {
        context.setBlendMode(pf::CGBlendMode::Normal);
        image->drawInRect({(canvas.width - a.width) / 2, (canvas.height - a.height) / 2, a.width, a.height});
        if (other) other->drawInRect({(canvas.width - b.width) / 2, (canvas.height - b.height) / 2, b.width, b.height});
    });
}

// ----- size, transparency and shape -----

pf::UIImagePtr scaleToSize(const pf::UIImagePtr& image, pf::CGSize size) {
    if (!image) return nullptr;
    // At scale 1 the result has exactly size.width by size.height pixels, and the whole picture is
    // stretched into it without keeping its proportions.
    return drawn(size, false, 1, [&](pf::CGContext&) { image->drawInRect({0, 0, size.width, size.height}); });
}

pf::UIImagePtr transprent(const pf::UIImagePtr& image) {
    if (!image) return nullptr;
    pf::ImagePixels pixels = pf::copyImagePixels(*image);
    if (pixels.hasAlpha) return image;
    for (std::size_t y = 0; y < static_cast<std::size_t>(pixels.height); ++y)
        for (std::size_t x = 0; x < static_cast<std::size_t>(pixels.width); ++x)
            pixels.bytes[y * pixels.bytesPerRow + x * 4 + 3] = 255;
    pixels.hasAlpha = true;
    return pf::imageWithPixels(pixels, 1);
}

void addCircleRectToPath(const pf::CGRect& rect, pf::CGContext& context) { context.addEllipse(rect); }

pf::UIImagePtr rounded(const pf::UIImagePtr& image) {
    auto source = transprent(image);
    if (!source) return nullptr;
    // The side is the smaller whole dimension: 120.7 by 80.2 gives 80.
    const pf::CGFloat side = std::min(std::floor(static_cast<float>(source->size().width)),
                                      std::floor(static_cast<float>(source->size().height)));
    return rounded(source, pf::CGRect{0, 0, side, side});
}

pf::UIImagePtr rounded(const pf::UIImagePtr& image, const pf::CGRect& rect) {
    auto source = transprent(image);
    if (!source) return nullptr;
    // Only the rectangle's size matters, truncated toward zero, and its origin is ignored; the
    // whole source is squeezed into the w by h ellipse.
    const pf::CGFloat w = static_cast<double>(static_cast<long>(rect.size.width));
    const pf::CGFloat h = static_cast<double>(static_cast<long>(rect.size.height));
    return drawn({w, h}, false, 1, [&](pf::CGContext& context) {
        context.beginPath();
        addCircleRectToPath({0, 0, w, h}, context);
        context.closePath();
        context.clip();
        source->drawInRect({0, 0, w, h});
    });
}

// Mask 15 sets bits 1, 2, 4 and 8, so all four corners are rounded.
pf::UIImagePtr roundedRectWith(const pf::UIImagePtr& image, float radius) { return roundedRectWith(image, radius, 15); }

pf::UIImagePtr roundedRectWith(const pf::UIImagePtr& image, float radius, std::int32_t cornerMask) {
    if (!image) return nullptr;
    const pf::CGFloat w = static_cast<double>(static_cast<long>(image->size().width));
    const pf::CGFloat h = static_cast<double>(static_cast<long>(image->size().height));
    // Redrawn at scale 1 first, so the pixel grid matches the w by h sizes used for the corner
    // geometry.
    auto flat = drawn({w, h}, false, 1, [&](pf::CGContext&) { image->drawInRect({0, 0, w, h}); });
    if (!flat) return nullptr;
    pf::ImagePixels pixels = pf::copyImagePixels(*flat);
    // Marked as having alpha so the faded corners read as transparent in the rebuilt image.
    pixels.hasAlpha = true;
    const double r = std::max(0.0, static_cast<double>(radius));
    // Each chosen corner keeps what lies inside its quarter circle; the edge pixels keep the
    // share of them the circle covers, so the curve is smooth.
    struct Corner {
        int bit;
        double cx, cy;  // circle centre
        bool left, top;
    };
    // Bit 1 is top-left, 2 top-right, 4 bottom-right and 8 bottom-left, and each circle centre
    // lies r in from both edges of its corner.
    const Corner corners[] = {{1, r, r, true, true},
                              {2, w - r, r, false, true},
                              {4, w - r, h - r, false, false},
                              {8, r, h - r, true, false}};
    for (const Corner& c : corners) {
        if (!(cornerMask & c.bit) || r <= 0) continue;
        // Only the square of side about r at the corner is visited, clipped to the picture.
        const int x0 = c.left ? 0 : std::max(0, static_cast<int>(std::floor(w - r)));
        const int x1 = c.left ? std::min(pixels.width, static_cast<int>(std::ceil(r))) : pixels.width;
        const int y0 = c.top ? 0 : std::max(0, static_cast<int>(std::floor(h - r)));
        const int y1 = c.top ? std::min(pixels.height, static_cast<int>(std::ceil(r))) : pixels.height;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // Pixels that are not beyond the centre in both directions lie beside the straight
                // edges and keep their value.
                const bool outside = (c.left ? px < c.cx : px > c.cx) && (c.top ? py < c.cy : py > c.cy);
                if (!outside) continue;
                const double d = std::hypot(px - c.cx, py - c.cy);
                // With r = 10, a pixel centre 10.2 from the circle centre keeps 0.3 of its value;
                // 9.5 or closer keeps all of it, and 10.5 or farther becomes fully transparent.
                const double cover = std::clamp(r + 0.5 - d, 0.0, 1.0);
                std::uint8_t* p = pixels.bytes.data() + static_cast<std::size_t>(y) * pixels.bytesPerRow + 4 * x;
                // Colour and alpha bytes are scaled alike, as premultiplied pixels need.
                for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(std::lround(p[k] * cover));
            }
    }
    return pf::imageWithPixels(pixels, 1);
}

pf::UIImagePtr stretched(const pf::UIImagePtr& image) {
    if (!image) return nullptr;
    // The caps are half the width and height, floored: a 41 by 30 picture gets a left cap of 20
    // and a top cap of 15.
    const auto left = static_cast<pf::NSInteger>(std::floor(static_cast<float>(image->size().width / 2)));
    const auto top = static_cast<pf::NSInteger>(std::floor(static_cast<float>(image->size().height / 2)));
    return image->stretchableImageWithLeftCapWidth(left, top);
}

pf::UIImagePtr stretched(const pf::UIImagePtr& image, pf::UIEdgeInsets capInsets) {
    return image ? image->resizableImageWithCapInsets(capInsets) : nullptr;
}

// ----- rotation and orientation -----

pf::UIImagePtr rotate(const pf::UIImagePtr& image, double degrees) {
    if (!image) return nullptr;
    // fmod keeps the sign, so 450 becomes 90 but -90 stays -90 and gives null, like every angle
    // other than 0, 90, 180 or 270.
    const float a = std::fmod(static_cast<float>(degrees), 360.0f);
    const pf::CGSize size = image->size();
    pf::CGSize turned;
    // Quarter turns swap width and height; the picture is drawn centred on the canvas middle so
    // that turning about that point keeps it in frame.
    if (a == 90 || a == 270) turned = {size.height, size.width};
    else if (a == 0 || a == 180) turned = size;
    else return nullptr;
    return drawn(turned, false, 1, [&](pf::CGContext& context) {
        context.translate(turned.width / 2, turned.height / 2);
        context.rotate(a * 0.017453292519943295);
        image->drawInRect({-size.width / 2, -size.height / 2, size.width, size.height});
    });
}

pf::UIImagePtr rotateCW90(const pf::UIImagePtr& image) { return rotate(image, 270); }
pf::UIImagePtr rotateCW180(const pf::UIImagePtr& image) { return rotate(image, 180); }
pf::UIImagePtr rotateCW270(const pf::UIImagePtr& image) { return rotate(image, 90); }

pf::UIImagePtr fixOrientation(const pf::UIImagePtr& image) {
    // Orientation 0 needs no change, so a null picture or an upright one comes back as it is.
    if (!image || image->imageOrientation() == 0) return image;
    return normalize(image);
}

// ----- colour, cropping, tinting -----

pf::UIImagePtr grayscale(const pf::UIImagePtr& image) {
    auto flat = normalize(image);
    if (!flat) return nullptr;
    pf::ImagePixels pixels = pf::copyImagePixels(*flat);
    for (std::size_t y = 0; y < static_cast<std::size_t>(pixels.height); ++y)
        for (std::size_t x = 0; x < static_cast<std::size_t>(pixels.width); ++x) {
            std::uint8_t* p = pixels.bytes.data() + y * pixels.bytesPerRow + x * 4;
            // Bytes blue, green, red, alpha; premultiplied, so transparent areas come out black.
            const int gray = (114 * p[0] + 587 * p[1] + 299 * p[2] + 500) / 1000;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(gray);
            p[3] = 255;
        }
    pixels.hasAlpha = false;
    return pf::imageWithPixels(pixels, 1);
}

pf::UIImagePtr crop(const pf::UIImagePtr& image, const pf::CGRect& rect) {
    if (!image) return nullptr;
    // Works in pixels of the copied bitmap, so the rectangle is taken in pixel units.
    const pf::ImagePixels pixels = pf::copyImagePixels(*image);
    // The rectangle made integral, then clipped to the picture.
    const double x0 = std::max(0.0, std::floor(rect.minX())), y0 = std::max(0.0, std::floor(rect.minY()));
    const double x1 = std::min<double>(pixels.width, std::ceil(rect.maxX()));
    const double y1 = std::min<double>(pixels.height, std::ceil(rect.maxY()));
    // An empty rectangle or one outside the picture gives null; {10.5, 5, 20, 10} on a
    // 25-pixel-wide picture covers columns 10 to 24, so the result is 15 wide.
    if (!(x1 > x0 && y1 > y0)) return nullptr;
    pf::ImagePixels out;
    out.width = static_cast<int>(x1 - x0);
    out.height = static_cast<int>(y1 - y0);
    // The copy is packed tightly, four bytes per pixel with no row padding, whatever the source's
    // stride.
    out.bytesPerRow = static_cast<std::size_t>(out.width) * 4;
    out.hasAlpha = pixels.hasAlpha;
    out.bytes.resize(out.bytesPerRow * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        std::copy_n(pixels.bytes.data() + (static_cast<std::size_t>(y0) + y) * pixels.bytesPerRow +
                        static_cast<std::size_t>(x0) * 4,
                    out.bytesPerRow, out.bytes.data() + static_cast<std::size_t>(y) * out.bytesPerRow);
    return pf::imageWithPixels(out, 1);
}

pf::UIImagePtr imageInRect(const pf::UIImagePtr& image, const pf::CGRect& rect) { return crop(image, rect); }

pf::UIColorPtr patternColor(const pf::UIImagePtr& image) { return pf::UIColor::colorWithPatternImage(image); }

pf::UIImagePtr imageTintedWithColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color) {
    return imageTintedWithColor(image, color, 0);
}

pf::UIImagePtr imageTintedWithColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color, double fraction) {
    // A missing colour leaves the picture untouched rather than tinting it with nothing.
    if (!image || !color) return image;
    const pf::CGSize size = image->size();
    return drawn(size, false, screenScale(), [&](pf::CGContext& context) {
        const pf::CGRect all{0, 0, size.width, size.height};
        context.setFillColor(color.get());
        context.fillRect(all);
        // DestinationIn keeps the filled colour only where the picture has alpha, which gives a
        // flat silhouette in the colour.
        context.setBlendMode(pf::CGBlendMode::DestinationIn);
        image->drawInRect(all, 1);
        // A positive fraction draws the picture again over the silhouette at that opacity so its
        // own shading shows through; 0 leaves the flat tint.
        if (fraction > 0) {
            context.setBlendMode(pf::CGBlendMode::SourceAtop);
            image->drawInRect(all, fraction);
        }
    });
}

pf::UIImagePtr imageWithTintColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color) {
    // DestinationIn alone gives a flat silhouette; the gradient variant below uses Overlay, which
    // keeps the picture's shading.
    return imageWithTintColor(image, color, static_cast<std::int32_t>(pf::CGBlendMode::DestinationIn));
}

pf::UIImagePtr imageWithGradientTintColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color) {
    return imageWithTintColor(image, color, static_cast<std::int32_t>(pf::CGBlendMode::Overlay));
}

pf::UIImagePtr imageWithTintColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color, std::int32_t blendMode) {
    if (!image) return nullptr;
    const pf::CGSize size = image->size();
    return drawn(size, false, screenScale(), [&](pf::CGContext& context) {
        const pf::CGRect all{0, 0, size.width, size.height};
        context.setFillColor(color.get());
        context.fillRect(all);
        context.setBlendMode(static_cast<pf::CGBlendMode>(blendMode));
        image->drawInRect(all, 1);
        // Any other mode may leave colour outside the picture's shape, so a final DestinationIn
        // pass cuts the result back to the picture's alpha.
        if (blendMode != static_cast<std::int32_t>(pf::CGBlendMode::DestinationIn)) {
            context.setBlendMode(pf::CGBlendMode::DestinationIn);
            image->drawInRect(all, 1);
        }
    });
}

// ----- saving -----

void saveAsPngWithPath(const pf::UIImagePtr& image, const std::string& path) {
    if (!image || path.empty()) return;
    // Written atomically with mode 0644; a null picture or empty path writes nothing, and nothing
    // reports whether the write failed.
    pf::FileUtil::writeFileAtomically(path, image->pngData(), 0644);
}

void saveAsJpgWithPath(const pf::UIImagePtr& image, const std::string& path, double compressionQuality) {
    if (!image || path.empty()) return;
    // Quality is clamped to 0 through 1, so 1.5 saves as 1.
    pf::FileUtil::writeFileAtomically(path, image->jpegData(std::clamp(compressionQuality, 0.0, 1.0)), 0644);
}

// The path argument is not used: the picture goes to a Photos folder under the documents
// directory, which is created if needed.
void saveAsPhotoWithPath(const pf::UIImagePtr& image, const std::string&) {
    if (!image) return;
    const std::string album = pf::FileUtil::join(pf::Sandbox::documentsPath(), "Photos");
    if (!pf::Sandbox::ensureDirectory(album)) return;
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    char name[64];
    // A millisecond stamp plus a process-wide atomic counter gives two saves in the same
    // millisecond different names, such as IMG_<ms>_0.png and IMG_<ms>_1.png; files are written
    // with mode 0600.
    std::snprintf(name, sizeof name, "IMG_%lld_%u.png", static_cast<long long>(stamp), counter++);
    pf::FileUtil::writeFileAtomically(pf::FileUtil::join(album, name), image->pngData(), 0600);
}

}  // namespace vk
