#pragma once
// The kit's picture helpers: named pictures that tinted bars never recolour, image-spec texts
// ("bg.png stretch", "'avatar.png' round gray"), new pictures made from old ones (scaled,
// rounded, stretched, rotated, gray, cropped, merged, tinted, upright), saving, and the stack
// blur. No function changes the picture it is given: the result is a new picture or, where
// said, the very same one. A null picture gives a null result, as messaging nothing does.
//
// Pictures made from a bitmap have scale 1, so a picture of 200 x 100 pixels is 200 x 100
// points. Main thread, like the drawing contexts most of these use; the blur itself and the
// buffer blur may run anywhere.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/CGContext.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

namespace vk {

// ----- named pictures -----
// The resource picture, drawn in its own colours (rendering mode 1, never a template); null
// when there is none.
pf::UIImagePtr image(std::string_view name);
// The picture read from the file at `path`, in rendering mode 1; null when there is none.
pf::UIImagePtr imageWithFile(const std::string& path);

// ----- image-spec texts -----
// Token 1 (split at spaces and tabs) names the picture, optionally quoted or written url(name);
// later tokens are keywords, case-insensitive and optionally quoted: "stretch"/"stretched",
// "round"/"rounded", "gray"/"grayed"/"grayScale"/"gray-scale". The picture is then rounded,
// grayed and stretched, in that order. Unknown keywords and empty tokens are ignored.
pf::UIImagePtr imageFromString(std::string_view spec);
// As above, a file named like the picture inside `folder` winning over the resource of that
// name. A name holding "/" or ".." never reaches the folder (it cannot leave it); it is then
// looked up as a resource only.
pf::UIImagePtr imageFromStringAtPath(std::string_view spec, std::string_view folder);
// The picture an image-spec text names, made resizable with the cap insets; null without a picture.
pf::UIImagePtr imageFromStringStretched(std::string_view spec, pf::UIEdgeInsets capInsets);
// What an image-spec text asks for (what imageFromString applies).
struct ImageSpec {
    std::string name;
    bool stretched = false;
    bool rounded = false;
    bool gray = false;
};
ImageSpec parseImageSpec(std::string_view spec);

// ----- video frames -----
// There is no video decoding on this platform: always null.
pf::UIImagePtr imageFromVideo(const std::string& url, double seconds, double scale);

// ----- combining -----
// The first picture merged with the second, the result with the third, ...; null for none.
pf::UIImagePtr merge(const std::vector<pf::UIImagePtr>& images);
// Both pictures centred on a canvas of the larger width and the larger height, the receiver
// below; a null `other` leaves a copy of the receiver.
pf::UIImagePtr merge(const pf::UIImagePtr& image, const pf::UIImagePtr& other);

// ----- size, transparency and shape -----
// Stretched to the size (aspect ratio not kept), scale 1.
pf::UIImagePtr scaleToSize(const pf::UIImagePtr& image, pf::CGSize size);
// The receiver itself when it has an alpha channel, else a copy that has one.
pf::UIImagePtr transprent(const pf::UIImagePtr& image);
// The picture squeezed into a square of the smaller side and cut to the inscribed circle.
pf::UIImagePtr rounded(const pf::UIImagePtr& image);
// The picture squeezed into the rectangle's size and cut to the inscribed ellipse. The
// rectangle's origin is ignored: the picture and the ellipse both start at (0, 0).
pf::UIImagePtr rounded(const pf::UIImagePtr& image, const pf::CGRect& rect);
// Adds the ellipse inscribed in the rectangle to the context's path (antialiased).
void addCircleRectToPath(const pf::CGRect& rect, pf::CGContext& context);
// Corner mask bits, as the picture is seen: 1 top left, 2 top right, 4 bottom right, 8 bottom
// left; 15 rounds all four.
pf::UIImagePtr roundedRectWith(const pf::UIImagePtr& image, float radius);
pf::UIImagePtr roundedRectWith(const pf::UIImagePtr& image, float radius, std::int32_t cornerMask);
// Stretchable around its centre.
pf::UIImagePtr stretched(const pf::UIImagePtr& image);
pf::UIImagePtr stretched(const pf::UIImagePtr& image, pf::UIEdgeInsets capInsets);

// ----- rotation and orientation -----
// Turned clockwise by `degrees`, as seen; only 0, 90, 180 and 270 after reduction by 360 (the
// sign kept, so -90 is not 270) give a picture, anything else gives null. The clockwise names
// keep their historical pairing: rotateCW90 turns by 270, rotateCW270 by 90.
pf::UIImagePtr rotate(const pf::UIImagePtr& image, double degrees);
pf::UIImagePtr rotateCW90(const pf::UIImagePtr& image);   // rotate 270
pf::UIImagePtr rotateCW180(const pf::UIImagePtr& image);  // rotate 180
pf::UIImagePtr rotateCW270(const pf::UIImagePtr& image);  // rotate 90
// Pictures here are always upright: the receiver itself for orientation 0, else redrawn.
pf::UIImagePtr fixOrientation(const pf::UIImagePtr& image);

// ----- colour, cropping, tinting -----
// Gray, without alpha: transparent areas come out black.
pf::UIImagePtr grayscale(const pf::UIImagePtr& image);
// The rectangle in pixels cut out (clipped to the picture); null when it lies outside.
pf::UIImagePtr crop(const pf::UIImagePtr& image, const pf::CGRect& rect);
pf::UIImagePtr imageInRect(const pf::UIImagePtr& image, const pf::CGRect& rect);
pf::UIColorPtr patternColor(const pf::UIImagePtr& image);
// The receiver itself for a null colour.
pf::UIImagePtr imageTintedWithColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color);
pf::UIImagePtr imageTintedWithColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color, double fraction);
pf::UIImagePtr imageWithTintColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color);
pf::UIImagePtr imageWithGradientTintColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color);
pf::UIImagePtr imageWithTintColor(const pf::UIImagePtr& image, const pf::UIColorPtr& color, std::int32_t blendMode);

// ----- saving (nothing is reported) -----
void saveAsPngWithPath(const pf::UIImagePtr& image, const std::string& path);
void saveAsJpgWithPath(const pf::UIImagePtr& image, const std::string& path, double compressionQuality);
// Hands the picture to the saved-photos album: a "Photos" folder in the sandbox's documents,
// under a fresh name (the path is not used).
void saveAsPhotoWithPath(const pf::UIImagePtr& image, const std::string& path);

// ----- stack blur -----
// The largest radius the blur uses; larger radii blur as this one.
inline constexpr unsigned kStackBlurMaxRadius = 127;
// The picture blurred with radius `radius` (bytes 0-2 of each pixel blurred, alpha kept);
// the receiver itself for radius 0 or an empty picture.
pf::UIImagePtr stackBlur(const pf::UIImagePtr& image, unsigned radius);
// Blurs a buffer of `height` rows of `width` 4-byte pixels in place, rows `bytesPerRow` apart
// (0: width * 4). Bytes 0, 1 and 2 of each pixel are three channels, byte 3 is never touched;
// padding bytes are left alone. Nothing happens for a null buffer, a width or height of 0 or
// less, a radius of 0 or rows shorter than width * 4 bytes. Per channel, the result is the
// weighted mean (weights r + 1 - |i|, samples clamped to the picture, rounded down) along each
// row, then the same along each column of those results. Cost per pixel does not grow with
// the radius; work memory comes from the heap and is freed before returning.
void applyStackBlurToBuffer(std::uint8_t* buffer, std::int32_t width, std::int32_t height, unsigned radius,
                            std::size_t bytesPerRow = 0);
// Redrawn into a 32-bit bitmap of the size in points (truncated), scale 1.
pf::UIImagePtr normalize(const pf::UIImagePtr& image);

}  // namespace vk
