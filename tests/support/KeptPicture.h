#pragma once
// The desktop host's picture of the screen, kept the way the host keeps it, headless: every
// frame hands it the window's dirty rectangles widened as the host widens them, and the parts
// they cover are painted again with the host's partial repaint. Each frame (and each check)
// compares it pixel for pixel with a fresh full render of the tree: a change that marks less
// than it changed shows up as a difference, where the real window would keep stale pixels.
#include <memory>
#include <string>

#include "platform/ui/UIWindow.h"

namespace pf::test {

class KeptPicture {
public:
    // Starts from a full picture of the window at `scale` pixels per point.
    explicit KeptPicture(UIWindow& window, double scale = 2);
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    // Takes what is marked now (as the next frame would) and paints it; then "" when the kept
    // picture equals a fresh render, else where they differ (window points) and by how much.
    // Meant for a screen at rest: while an animation runs the picture stands as the last frame
    // left it, and a fresh render would show the animation further on.
    std::string difference();
    // The first difference seen at the end of a frame since the last call, "" when none
    // (cleared by the call). A frame may differ by two steps of a channel where an image drawn
    // scaled meets the edge of the part painted again (the painter's rounding under a clip).
    std::string takeFrameDifference();
    // Runs what is due now, then expects no difference at the end of any frame since the last
    // check and, when nothing moves, none at rest; `step` names the failures.
    void expectNoStalePixels(const std::string& step);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pf::test
