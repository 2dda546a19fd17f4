/*
 * Registers the segmented control's two classes and the QR scan screen with the object runtime
 * through their class descriptors.
 */
#include "widgets/WidgetsIIClasses.h"

#include "widgets/RFSegmentView.h"
#include "widgets/SYQRCodeViewController.h"

namespace vk {

void registerWidgetsIIClasses() {
    for (const pf::Class* cls :
         {&RFSegmentView::staticClass(), &RFSegmentItem::staticClass(), &SYQRCodeViewController::staticClass()})
        pf::Class::registerClass(*cls);
}

}  // namespace vk
