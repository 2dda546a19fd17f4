#pragma once
// Segments of equal width side by side, each with a title and enabled on its own. A touch that
// ends on an enabled segment selects it and sends ValueChanged; a momentary control forgets the
// selection once the event has been sent, so no segment stays selected.
#include <string>
#include <vector>

#include "platform/ui/UIControl.h"

namespace pf {

// The platform's old segment styles; 2 is the bar style (a toolbar's look).
enum class UISegmentedControlStyle { Plain = 0, Bordered = 1, Bar = 2 };

class UISegmentedControl : public UIControl {
    PF_OBJECT(UISegmentedControl, UIControl)
public:
    static constexpr long kNoSegment = -1;

    UISegmentedControl() = default;
    // Sized to fit the titles.
    explicit UISegmentedControl(std::vector<std::string> titles);

    std::size_t numberOfSegments() const { return m_titles.size(); }
    std::string titleForSegmentAtIndex(std::size_t index) const;
    void setTitleForSegmentAtIndex(std::string title, std::size_t index);
    void insertSegmentWithTitle(std::string title, std::size_t index);
    void removeAllSegments();
    void setEnabledForSegmentAtIndex(bool enabled, std::size_t index);
    bool isEnabledForSegmentAtIndex(std::size_t index) const;
    // kNoSegment when none; an index out of range selects none. Setting it sends no event.
    long selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(long index);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }
    UISegmentedControlStyle segmentedControlStyle() const { return m_style; }
    void setSegmentedControlStyle(UISegmentedControlStyle style);

    void touchesEnded(const UITouchList& touches, UIEvent* event) override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawContent(CGContext& context) override;

private:
    std::vector<std::string> m_titles;
    std::vector<bool> m_enabled;
    long m_selected = kNoSegment;
    bool m_momentary = false;
    UISegmentedControlStyle m_style = UISegmentedControlStyle::Plain;
};

}  // namespace pf
