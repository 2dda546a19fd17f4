#pragma once
// The Previous/Next control of the keyboard toolbars: two momentary segments titled "Previous"
// and "Next" that send the previous or next selector to a target held weakly. A target that is
// gone, or does not answer the selector, is not sent anything.
#include <memory>
#include <string>

#include "platform/ui/UISegmentedControl.h"

namespace vk {

class VkSegmentedNextPrevious : public pf::UISegmentedControl {
    PF_OBJECT(VkSegmentedNextPrevious, pf::UISegmentedControl)
public:
    VkSegmentedNextPrevious() = default;
    VkSegmentedNextPrevious(std::weak_ptr<pf::Object> target, std::string previousSelector, std::string nextSelector);

    std::weak_ptr<pf::Object> buttonTarget;
    std::string previousSelector;
    std::string nextSelector;

    void segmentedControlHandler(pf::UISegmentedControl& control);
};

}  // namespace vk
