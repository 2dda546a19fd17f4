#pragma once
// The desktop host's picture of the screen and the window it shows it in, kept the way the host
// keeps them, headless: every frame hands the host's picture (render::ScreenPicture) the
// window's dirty rectangles, the parts they cover are painted again with the host's partial
// repaint, and the parts of the window the host would update are painted from the picture by
// the host's own paint, then shown as the desktop shows an update (its device pixels, rounded
// as the windowing platform rounds them). Each frame (and each check) compares the picture
// pixel for pixel with a fresh full render of the tree, and the window with a whole paint of
// the picture (what the desktop shows after an expose): a change that marks less than it
// changed, or a partial update that misses or misplaces pixels of the window, shows up as a
// difference, where the real window would keep stale pixels.
#include <memory>
#include <string>

#include "platform/ui/UIWindow.h"

namespace pf::test {

class KeptPicture {
public:
    // A window the screen's size, at `scale` device pixels per window pixel.
    explicit KeptPicture(UIWindow& window, double scale = 2);
    // A desktop window of `windowSize` (window pixels) at `devicePixelRatio` device pixels per
    // window pixel, showing the screen between margins where its shape differs.
    KeptPicture(UIWindow& window, CGSize windowSize, double devicePixelRatio);
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    // Takes what is marked now (as the next frame would) and paints it; then "" when the kept
    // picture equals a fresh render and the window a whole paint of the picture, else where
    // they differ and by how much. Meant for a screen at rest: while an animation runs the
    // picture stands as the last frame left it, and a fresh render would show the animation
    // further on.
    std::string difference();
    // The first difference seen at the end of a frame since the last call, "" when none
    // (cleared by the call). A frame's picture may differ by two steps of a channel where an
    // image drawn scaled meets the edge of the part painted again (the painter's rounding under
    // a clip), and so may one at rest at a scale that is not whole; the window never differs
    // from a whole paint of the picture.
    std::string takeFrameDifference();
    // Runs what is due now, then expects no difference at the end of any frame since the last
    // check and, when nothing moves, none at rest; `step` names the failures.
    void expectNoStalePixels(const std::string& step);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pf::test
