/*
 * Connects image views and buttons to the shared ImageLoader. Each setter hands the loader the
 * view, the address, the placeholder and a callback. The callback turns the loader's picture into
 * a UIImage and sets it on the view. Before any load, viewImageLoader installs decodeUIImage as
 * the loader's default decoder. The callbacks hold the view only weakly, so a view that is gone
 * when its picture arrives is skipped. Buttons also pass a slot per state and kind, so their image
 * loads and background loads stay apart.
 */
#include "platform/net/UIImageView+RemoteImage.h"

#include <mutex>

namespace pf {

namespace {

// On any failure the result keeps its empty image and its default cost. The cost counts four bytes
// per pixel for each frame: a 100×50 picture with 3 frames costs 100*50*4*3 = 60000.
DecodedImage decodeUIImage(const Bytes& data) {
    DecodedImage out;
    if (data.empty()) return out;
    // Animated pictures keep their frames; UIImage takes any bytes safely.
    UIImagePtr image = UIImage::animatedImageWithData(data);
    if (!image || image->isNull()) image = UIImage::imageWithData(data);
    if (!image || image->isNull()) return out;
    std::size_t frames = image->images().empty() ? 1 : image->images().size();
    out.cost = static_cast<std::size_t>(image->pixelWidth()) * static_cast<std::size_t>(image->pixelHeight()) * 4u *
               frames;
    out.image = image;
    return out;
}

// One slot per button state and kind, so each state keeps its own load.
const void* buttonSlot(UIControlState state, bool background) {
    // Static storage gives each pair of kind and state an address that stays fixed for the whole
    // run. The state's low three bits pick the column, so state 1 as a background is &slots[1][1].
    static char slots[2][8];
    return &slots[background ? 1 : 0][state & 7u];
}

}  // namespace

ImageLoader& viewImageLoader() {
    static std::once_flag once;
    // call_once runs the install on the first call only, even when threads race to it.
    std::call_once(once, [] { ImageLoader::setDefaultDecoder(&decodeUIImage); });
    return ImageLoader::shared();
}

UIImagePtr asUIImage(const ImagePtr& image) {
    if (!image) return nullptr;
    if (auto ui = std::dynamic_pointer_cast<UIImage>(image)) return ui;
    // A loader made before the views' decoder was installed hands out plain pictures.
    if (auto web = std::dynamic_pointer_cast<WebImage>(image)) return UIImage::imageWithData(web->data());
    return nullptr;
}

void setImageWithURL(UIImageView& view, const std::string& url, const UIImagePtr& placeholder, unsigned options,
                     ImageProgress progress, ImageCompletion completed) {
    // shared_from_this needs the view to be owned by a shared_ptr already.
    std::weak_ptr<UIImageView> weak = std::static_pointer_cast<UIImageView>(view.shared_from_this());
    viewImageLoader().setImage(
        view, url, placeholder, options,
        [weak](const ImagePtr& image) {
            if (auto v = weak.lock()) v->setImage(asUIImage(image));
        },
        std::move(progress), std::move(completed));
}

void cancelImageLoad(UIImageView& view) { ImageLoader::cancelImageLoad(view); }

void setImageWithURL(UIButton& button, const std::string& url, UIControlState state, const UIImagePtr& placeholder,
                     unsigned options, ImageCompletion completed) {
    std::weak_ptr<UIButton> weak = std::static_pointer_cast<UIButton>(button.shared_from_this());
    viewImageLoader().setImage(
        button, url, placeholder, options,
        [weak, state](const ImagePtr& image) {
            if (auto b = weak.lock()) b->setImage(asUIImage(image), state);
        },
        {}, std::move(completed), buttonSlot(state, false));
}

void setBackgroundImageWithURL(UIButton& button, const std::string& url, UIControlState state,
                               const UIImagePtr& placeholder, unsigned options, ImageCompletion completed) {
    std::weak_ptr<UIButton> weak = std::static_pointer_cast<UIButton>(button.shared_from_this());
    viewImageLoader().setImage(
        button, url, placeholder, options,
        [weak, state](const ImagePtr& image) {
            if (auto b = weak.lock()) b->setBackgroundImage(asUIImage(image), state);
        },
        {}, std::move(completed), buttonSlot(state, true));
}

}  // namespace pf
