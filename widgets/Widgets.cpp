/*
 * Registers ten widget classes with the object runtime through their static class descriptors, so
 * they can be looked up by name.
 */
#include "widgets/Widgets.h"

#include "widgets/DropDownListView.h"
#include "widgets/HYActivityView.h"
#include "widgets/JZAlbumViewController.h"
#include "widgets/WqSegmentController.h"
#include "widgets/ZWCarouselFigure.h"

namespace vk {

void registerWidgetClasses() {
    // The list is fixed at compile time; a new widget class is findable by name only once it is
    // added here.
    for (const pf::Class* cls :
         {&WqSegmentController::staticClass(), &WqDisplayTitleLabel::staticClass(), &WqFlowLayout::staticClass(),
          &HYActivityView::staticClass(), &ButtonView::staticClass(), &JZAlbumViewController::staticClass(),
          &PhotoView::staticClass(), &PhotoProgressOverlay::staticClass(), &ZWCarouselFigure::staticClass(),
          &DropDownListView::staticClass()})
        pf::Class::registerClass(*cls);
}

}  // namespace vk
