#include "app/PersonVC.h"

#include "platform/ui/CGContext.h"

namespace app {

void PersonVC::declareClass(pf::ClassBuilder<PersonVC>&) {}

pf::UIImagePtr PersonVC::imageWithImageSimple(const pf::UIImagePtr& image, pf::CGSize size) {
    if (!image || size.width <= 0) return nullptr;
    const pf::CGSize original = image->size();
    if (original.width <= 0 || original.height <= 0) return nullptr;
    const pf::CGSize scaled{size.width, original.height * size.width / original.width};
    pf::UIGraphicsBeginImageContextWithOptions(scaled, false, 1);
    image->drawInRect({0, 0, scaled.width, scaled.height});
    auto result = pf::UIGraphicsGetImageFromCurrentImageContext();
    pf::UIGraphicsEndImageContext();
    return result;
}

}  // namespace app
