#pragma once
// The screen: a profile of logical size in points, scale (pixels per point), the pixel size of
// the screen mode and the status bar's height. One main screen per process; tests pick a profile.
#include <memory>

#include "platform/runtime/Object.h"
#include "platform/ui/Geometry.h"

namespace pf {

struct ScreenProfile {
    CGFloat width = 375;
    CGFloat height = 667;
    CGFloat scale = 2;
    CGSize modeSize{750, 1334};  // pixels of the screen mode
    CGFloat statusBarHeight = 20;

    static ScreenProfile phone35() { return {320, 480, 2, {640, 960}, 20}; }
    static ScreenProfile phone4() { return {320, 568, 2, {640, 1136}, 20}; }
    static ScreenProfile phone47() { return {375, 667, 2, {750, 1334}, 20}; }
    static ScreenProfile phone55() { return {414, 736, 3, {1080, 1920}, 20}; }
};

class UIScreen : public Object {
    PF_OBJECT(UIScreen, Object)
public:
    static std::shared_ptr<UIScreen> mainScreen();
    // Replaces the main screen's profile (before windows are made).
    static void setMainProfile(const ScreenProfile& profile);

    const ScreenProfile& profile() const { return m_profile; }
    CGRect bounds() const { return {0, 0, m_profile.width, m_profile.height}; }
    CGFloat scale() const { return m_profile.scale; }
    CGSize currentModeSize() const { return m_profile.modeSize; }

private:
    ScreenProfile m_profile;
};

}  // namespace pf
