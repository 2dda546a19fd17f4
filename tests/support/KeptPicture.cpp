#include "tests/support/KeptPicture.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/render/ScreenPicture.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewAnimator.h"

namespace pf::test {

namespace {
constexpr int kFrameSlack = 2;

bool far(QRgb a, QRgb b, int slack) {
    return std::abs(qRed(a) - qRed(b)) > slack || std::abs(qGreen(a) - qGreen(b)) > slack ||
           std::abs(qBlue(a) - qBlue(b)) > slack || std::abs(qAlpha(a) - qAlpha(b)) > slack;
}

struct Difference {
    long count = 0;
    QRect box;
    QRgb first = 0, expected = 0;
};

// Where `a` differs from `b` (of one size) by more than `slack` in a channel.
Difference differenceOf(const QImage& kept, const QImage& expected, int slack) {
    // Two pictures of one 32-bit format compare as they are (the window's); others as the
    // picture's format.
    const bool alike = kept.format() == expected.format() && kept.depth() == 32;
    const QImage a = alike ? kept : kept.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = alike ? expected : expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Difference d;
    const auto rowBytes = static_cast<std::size_t>(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        if (std::memcmp(pa, pb, rowBytes) == 0) continue;
        for (int x = 0; x < a.width(); ++x)
            if (pa[x] != pb[x] && far(pa[x], pb[x], slack)) {
                if (d.count == 0) d.first = pa[x], d.expected = pb[x];
                ++d.count;
                d.box |= QRect(x, y, 1, 1);
            }
    }
    return d;
}
}  // namespace

struct KeptPicture::Impl {
    UIWindow* window = nullptr;
    render::ScreenPicture screen;
    CGSize windowSize;
    double ratio = 1;
    // The window's own pixels as the host paints them, and what the desktop shows of them: the
    // parts each update names, in device pixels as the windowing platform rounds them.
    QImage backing;
    QImage shown;
    QRegion update;  // window pixels
    // The window changed since it was last compared with a whole paint (made into `whole`).
    bool windowChanged = true;
    QImage whole;
    std::uint64_t generation = 0;
    std::uint64_t wholeGeneration = 0;
    std::uint64_t observer = 0;
    std::string frameDifference;
    int checks = 0;

    QRect windowRect() const {
        return QRect(0, 0, static_cast<int>(windowSize.width), static_cast<int>(windowSize.height));
    }
    QImage newWindowImage() const {
        // The windowing platform's backing store: the window's size in device pixels, rounded.
        QImage image(windowRect().size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);  // what no paint leaves behind
        return image;
    }
    void take() {
        const auto g = UIView::displayGeneration();
        if (g == generation) return;
        generation = g;
        const auto wg = UIView::wholeDisplayGeneration();
        const auto rects = window->takeDirtyRects();
        if (wg != wholeGeneration) {
            wholeGeneration = wg;
            screen.markWhole();
            update = windowRect();
            return;
        }
        for (const CGRect& r : rects) update += screen.mark(r);
    }
    void paint() {
        if (update.isEmpty()) return;
        {
            QPainter p(&backing);
            screen.paint(*window, p, update);
        }
        // The desktop shows what the update named, in its device pixels.
        const QRegion flushed = QTransform::fromScale(ratio, ratio).map(update) & backing.rect();
        for (const QRect& r : flushed)
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(shown.scanLine(y) + r.left() * 4, backing.constScanLine(y) + r.left() * 4,
                            static_cast<std::size_t>(r.width()) * 4);
        update = QRegion();
        windowChanged = true;
    }
    void keep(const QImage& kept, const QImage& expected, const char* keptName, const char* expectedName) {
        ++checks;
        // KEPT_PICTURE_DIR keeps both pictures of each difference, to look at them.
        if (const char* dir = std::getenv("KEPT_PICTURE_DIR"); dir && *dir) {
            const std::string stem = std::string(dir) + "/diff" + std::to_string(checks);
            kept.save(QString::fromStdString(stem + "-" + keptName + ".png"));
            expected.save(QString::fromStdString(stem + "-" + expectedName + ".png"));
        }
    }
    // `slack`: how far a channel of the picture may differ, for the frames on the way: an image
    // scaled and drawn under a clip may land one step off in a pixel where the clip cuts it. At
    // a scale that is not whole, so may one at rest.
    std::string compare(int slack = 0) {
        const double scale = screen.pictureScale();
        if (scale != std::floor(scale)) slack = std::max(slack, kFrameSlack);
        const QImage fresh = render::renderBitmap(*window, scale);
        const QImage& picture = screen.picture();
        if (fresh.size() != picture.size()) return "the picture's size changed";
        std::ostringstream out;
        if (const Difference d = differenceOf(picture, fresh, slack); d.count > 0) {
            keep(picture, fresh, "kept", "fresh");
            out << d.count << " stale pixels in (" << d.box.x() / scale << ", " << d.box.y() / scale << ", "
                << d.box.width() / scale << " x " << d.box.height() / scale << ") points, the first kept #" << std::hex
                << d.first << " where a fresh render has #" << d.expected;
            return out.str();
        }
        // Unchanged since the last comparison, the window and its picture compare alike again.
        if (!windowChanged) return {};
        windowChanged = false;
        {
            QPainter p(&whole);
            screen.paint(*window, p, windowRect());
        }
        if (const Difference d = differenceOf(shown, whole, 0); d.count > 0) {
            keep(shown, whole, "window", "whole");
            out << d.count << " pixels of the window in (" << d.box.x() << ", " << d.box.y() << ", " << d.box.width()
                << " x " << d.box.height() << ") device pixels differ from a whole paint of its picture, the first #"
                << std::hex << d.first << " where the whole paint has #" << d.expected;
        }
        return out.str();
    }
};

KeptPicture::KeptPicture(UIWindow& window, double scale) : KeptPicture(window, window.bounds().size, scale) {}

KeptPicture::KeptPicture(UIWindow& window, CGSize windowSize, double devicePixelRatio) : m_impl(std::make_unique<Impl>()) {
    Impl* impl = m_impl.get();
    impl->window = &window;
    impl->windowSize = windowSize;
    impl->ratio = devicePixelRatio;
    window.layoutIfNeeded();
    impl->screen.setWindow(windowSize, devicePixelRatio, window.bounds().size);
    impl->screen.markWhole();
    impl->backing = impl->newWindowImage();
    impl->shown = impl->newWindowImage();
    impl->whole = impl->newWindowImage();
    impl->update = impl->windowRect();
    impl->paint();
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
