#pragma once
// Remote pictures on image views and buttons through the image loader: the placeholder at once,
// the loaded picture when it arrives, the placeholder kept on failure. A new address for the same
// view (or button state) withdraws the previous load, so a reused cell never shows a picture
// meant for an earlier row.
#include <string>

#include "platform/net/ImageLoader.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"

namespace pf {

// The loader the views use: the shared one, set up to hand out UIImage pictures.
ImageLoader& viewImageLoader();
// The picture a load handed back, as a UIImage (null when it is none).
UIImagePtr asUIImage(const ImagePtr& image);

void setImageWithURL(UIImageView& view, const std::string& url, const UIImagePtr& placeholder = nullptr,
                     unsigned options = ImageOptions::None, ImageProgress progress = {},
                     ImageCompletion completed = {});
void cancelImageLoad(UIImageView& view);

void setImageWithURL(UIButton& button, const std::string& url, UIControlState state,
                     const UIImagePtr& placeholder = nullptr, unsigned options = ImageOptions::None,
                     ImageCompletion completed = {});
void setBackgroundImageWithURL(UIButton& button, const std::string& url, UIControlState state,
                               const UIImagePtr& placeholder = nullptr, unsigned options = ImageOptions::None,
                               ImageCompletion completed = {});

}  // namespace pf
