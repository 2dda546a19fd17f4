#pragma once
// The personal-information screen's class, here for the picture scaling that the avatar and
// task-screenshot uploads share.
#include "platform/ui/UIImage.h"
#include "platform/ui/UIViewController.h"

namespace app {

class PersonVC : public pf::UIViewController {
    PF_OBJECT(PersonVC, pf::UIViewController)
public:
    // imageWithImageSimple:scaledToSize: — only the width counts: the picture is redrawn at
    // that width, its height scaled to keep the aspect ratio, at scale 1. Null for no picture
    // or a picture without width.
    static pf::UIImagePtr imageWithImageSimple(const pf::UIImagePtr& image, pf::CGSize size);
};

}  // namespace app
