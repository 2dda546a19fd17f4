#include "tests/support/KeptPicture.h"

#include <QImage>
#include <QRegion>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewAnimator.h"

namespace pf::test {

namespace {
constexpr int kFrameSlack = 2;
}  // namespace

bool far(QRgb a, QRgb b, int slack) {
    return std::abs(qRed(a) - qRed(b)) > slack || std::abs(qGreen(a) - qGreen(b)) > slack ||
           std::abs(qBlue(a) - qBlue(b)) > slack || std::abs(qAlpha(a) - qAlpha(b)) > slack;
}

struct KeptPicture::Impl {
    UIWindow* window = nullptr;
    double scale = 2;
    QImage picture;
    QRegion stale;
    bool whole = false;
    std::uint64_t generation = 0;
    std::uint64_t wholeGeneration = 0;
    std::uint64_t observer = 0;
    std::string frameDifference;
    int checks = 0;

    void take() {
        const auto g = UIView::displayGeneration();
        if (g == generation) return;
        generation = g;
        const auto wg = UIView::wholeDisplayGeneration();
        if (wg != wholeGeneration) whole = true;
        wholeGeneration = wg;
        for (const CGRect& r : window->takeDirtyRects()) {
            // The pixels the window host paints again for that mark.
            stale += render::dirtyPixels(r, scale) & picture.rect();
        }
    }
    void paint() {
        if (whole) {
            picture = render::renderBitmap(*window, scale);
            whole = false;
            stale = QRegion();
        } else if (!stale.isEmpty()) {
            render::repaintBitmap(*window, picture, scale, stale);
            stale = QRegion();
        }
    }
    // `slack`: how far a channel may differ, for the frames on the way: an image scaled and
    // drawn under a clip may land one step off in a pixel where the clip cuts it.
    std::string compare(int slack = 0) {
        const QImage fresh = render::renderBitmap(*window, scale);
        if (fresh.size() != picture.size()) return "the picture's size changed";
        const QImage a = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage b = fresh.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QRect box;
        long count = 0;
        QRgb keptPixel = 0, freshPixel = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x)
                if (pa[x] != pb[x] && far(pa[x], pb[x], slack)) {
                    if (count == 0) keptPixel = pa[x], freshPixel = pb[x];
                    ++count;
                    box |= QRect(x, y, 1, 1);
                }
        }
        if (count == 0) return {};
        ++checks;
        // KEPT_PICTURE_DIR keeps both pictures of each difference, to look at them.
        if (const char* dir = std::getenv("KEPT_PICTURE_DIR"); dir && *dir) {
            const std::string stem = std::string(dir) + "/diff" + std::to_string(checks);
            a.save(QString::fromStdString(stem + "-kept.png"));
            b.save(QString::fromStdString(stem + "-fresh.png"));
        }
        std::ostringstream out;
        out << count << " stale pixels in (" << box.x() / scale << ", " << box.y() / scale << ", "
            << box.width() / scale << " x " << box.height() / scale << ") points, the first kept #" << std::hex
            << keptPixel << " where a fresh render has #" << freshPixel;
        return out.str();
    }
};

KeptPicture::KeptPicture(UIWindow& window, double scale) : m_impl(std::make_unique<Impl>()) {
    Impl* impl = m_impl.get();
    impl->window = &window;
    impl->scale = scale;
    window.layoutIfNeeded();
    impl->picture = render::renderBitmap(window, scale);
    impl->generation = UIView::displayGeneration();
    impl->wholeGeneration = UIView::wholeDisplayGeneration();
    window.takeDirtyRects();
    impl->observer = ViewAnimator::addDisplayObserver([impl](double) {
        impl->take();
        impl->paint();
        if (impl->frameDifference.empty()) impl->frameDifference = impl->compare(kFrameSlack);
    });
}

KeptPicture::~KeptPicture() { ViewAnimator::removeDisplayObserver(m_impl->observer); }

std::string KeptPicture::difference() {
    m_impl->take();
    m_impl->paint();
    return m_impl->compare();
}

std::string KeptPicture::takeFrameDifference() { return std::exchange(m_impl->frameDifference, {}); }

void KeptPicture::expectNoStalePixels(const std::string& step) {
    SCOPED_TRACE(step);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(takeFrameDifference(), "") << "at the end of a frame";
    // While something moves the picture stands as the last frame left it: the frames judge.
    if (!ViewAnimator::shared().hasActiveAnimations()) {
        EXPECT_EQ(difference(), "") << "at rest";
    }
}

}  // namespace pf::test
