/*
 * Holds one main screen, made on first use and shared by the whole process; setting a profile
 * rewrites that screen in place.
 */
#include "platform/ui/UIScreen.h"

namespace pf {

void UIScreen::declareClass(ClassBuilder<UIScreen>&) {}

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
    static auto screen = std::make_shared<UIScreen>();
    return screen;
}

void UIScreen::setMainProfile(const ScreenProfile& profile) { mainScreen()->m_profile = profile; }

}  // namespace pf
