#pragma once
// Radio buttons: buttons grouped by a group name, at most one checked per group. Checking one
// (by a tap or in code) unchecks the others of its group and tells the group's observers the
// checked button's index.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"

namespace pf {

class RadioButton : public UIControl {
    PF_OBJECT(RadioButton, UIControl)
public:
    RadioButton() = default;
    RadioButton(std::string groupId, NSInteger index);
    ~RadioButton() override;

    const std::string& groupId() const { return m_group; }
    NSInteger index() const { return m_index; }
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    const UIImagePtr& checkedImage() const { return m_checkedImage; }
    void setCheckedImage(UIImagePtr image);
    const UIImagePtr& uncheckedImage() const { return m_uncheckedImage; }
    void setUncheckedImage(UIImagePtr image);

    using GroupObserver = std::function<void(const std::string& groupId, NSInteger index)>;
    static std::uint64_t addObserverForGroup(const std::string& groupId, GroupObserver observer);
    static void removeObserver(std::uint64_t token);
    static std::shared_ptr<RadioButton> checkedButtonInGroup(const std::string& groupId);
    // Forgets every group and observer (tests start clean).
    static void resetGroups();

    void touchesEnded(const UITouchList& touches, UIEvent* event) override;
    void drawContent(CGContext& context) override;
    void didMoveToSuperview() override;

private:
    std::string m_group;
    NSInteger m_index = 0;
    bool m_checked = false;
    bool m_registered = false;
    UIImagePtr m_checkedImage;
    UIImagePtr m_uncheckedImage;
};

}  // namespace pf
