// A press lands on what the window shows under it: at any scale of the picture, fractional ones
// included, every device pixel painted in a button's colour presses that button and every pixel
// around it painted otherwise presses nothing, along all four edges.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/ScreenPicture.h"
#include "platform/render/WindowHost.h"
#include "platform/ui/UIButton.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

// A window of another size than the phone's, and its device pixels per window pixel.
struct Shape {
    CGSize window;
    double ratio;
};

// Buttons of three colours on white, with edges on whole points, on fractions of a point and on
// points that fall on a device pixel's centre at scales of a quarter.
struct ButtonScene {
    test::UIHarness ui;
    std::vector<std::shared_ptr<UIButton>> buttons;
    std::vector<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    std::vector<int> taps = std::vector<int>(3, 0);

    ButtonScene() {
        auto root = make<UIViewController>();
        ui.setRoot(root);
        root->view()->setBackgroundColor(UIColor::whiteColor());
        const CGRect frames[] = {{10, 100, 120, 44}, {37.3, 201.7, 150.2, 40.4}, {200.5, 300.25, 101, 33.3}};
        for (std::size_t i = 0; i < 3; ++i) {
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setFrame(frames[i]);
            button->setBackgroundColor(UIColor::colorWithRGBA(qRed(colours[i]) / 255.0, qGreen(colours[i]) / 255.0,
                                                              qBlue(colours[i]) / 255.0, 1));
            button->addHandler([this, i](UIControl&) { ++taps[i]; }, UIControlEventTouchUpInside);
            root->view()->addSubview(button);
            buttons.push_back(button);
        }
        ui.runUntilIdle();
    }
    // The button painted in `colour`, or -1.
    int buttonOfColour(QRgb colour) const {
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (qRgb(qRed(colour), qGreen(colour), qBlue(colour)) == colours[i]) return static_cast<int>(i);
        return -1;
    }
    // The button a press at `screenPoint` lands on, or -1.
    int buttonAt(CGPoint screenPoint) {
        UIView* hit = ui.window().hitTest(screenPoint, nullptr);
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (hit == buttons[i].get()) return static_cast<int>(i);
        return -1;
    }
};

// A whole paint of the window as the host paints it, in device pixels.
QImage wholePaint(render::ScreenPicture& picture, UIWindow& window, const Shape& shape) {
    const QRect rect(0, 0, static_cast<int>(shape.window.width), static_cast<int>(shape.window.height));
    QImage image(rect.size() * shape.ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(shape.ratio);
    QPainter p(&image);
    picture.paint(window, p, QRegion(rect));
    return image;
}

// The device pixels across each edge of `frame` (points), three on either side, at `along`
// steps of the edge's length (0..1) in a picture at `scale` pixels per point from `origin`.
std::vector<QPoint> pixelsAcrossEdges(const CGRect& frame, double scale, QPoint origin, const std::vector<double>& along) {
    std::vector<QPoint> pixels;
    const auto device = [&](double points, int originPixel) { return static_cast<int>(std::floor(points * scale)) + originPixel; };
    for (const double t : along) {
        const int x = device(frame.x() + frame.width() * t, origin.x());
        const int y = device(frame.y() + frame.height() * t, origin.y());
        for (int d = -3; d <= 3; ++d) {
            pixels.push_back({device(frame.minX(), origin.x()) + d, y});
            pixels.push_back({device(frame.maxX(), origin.x()) + d, y});
            pixels.push_back({x, device(frame.minY(), origin.y()) + d});
            pixels.push_back({x, device(frame.maxY(), origin.y()) + d});
        }
    }
    return pixels;
}

std::string nameOf(const Shape& s) {
    return std::to_string(static_cast<int>(s.window.width)) + " x " + std::to_string(static_cast<int>(s.window.height)) +
           " at " + std::to_string(s.ratio);
}

// Where the desktop reports a press in device pixel `pixel`: its top left corner, in window pixels.
CGPoint reportedAt(QPoint pixel, double ratio) { return {pixel.x() / ratio, pixel.y() / ratio}; }

TEST(PressAtPixelTest, EveryPixelPaintedInAButtonsColourPressesItAndNoOtherDoes) {
    ButtonScene scene;
    const CGSize phone = scene.ui.window().bounds().size;
    // The phone's own size at fractional device scales, and windows of other shapes (margins
    // above and below, at the sides) at device scales of one and 1.25.
    const Shape shapes[] = {{phone, 1.25}, {phone, 1.5},       {phone, 1.75},      {phone, 2.25},      {{514, 1100}, 1},
                            {{600, 1200}, 1}, {{600, 1200}, 1.25}, {{800, 700}, 1}, {{700, 500}, 1.25}, {{700, 500}, 1.5}};
    std::vector<double> along;
    for (int i = 0; i <= 40; ++i) along.push_back(i / 40.0);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(nameOf(shape));
        render::ScreenPicture picture;
        picture.setWindow(shape.window, shape.ratio, phone);
        const QImage window = wholePaint(picture, scene.ui.window(), shape);
        const render::Letterbox& lb = picture.placement();
        const QPoint origin(static_cast<int>(std::lround(lb.origin.x * shape.ratio)),
                            static_cast<int>(std::lround(lb.origin.y * shape.ratio)));
        int wrong = 0;
        for (std::size_t i = 0; i < scene.buttons.size(); ++i) {
            for (const QPoint& px : pixelsAcrossEdges(scene.buttons[i]->frame(), picture.pictureScale(), origin, along)) {
                if (!window.rect().contains(px)) continue;
                const int painted = scene.buttonOfColour(window.pixel(px));
                const int pressed = scene.buttonAt(picture.screenPointAt(reportedAt(px, shape.ratio)));
                if (painted != pressed && ++wrong <= 3)
                    ADD_FAILURE() << "device pixel (" << px.x() << ", " << px.y() << ") shows button " << painted
                                  << " but a press there lands on " << pressed;
            }
        }
        EXPECT_EQ(0, wrong);
    }
}

// Through the window's own event path: a press at a device pixel's corner, as the desktop
// reports it, in windows that scale the phone's screen by a fraction.
TEST(PressAtPixelTest, ThroughTheWindowAPressTapsTheButtonItsPixelShows) {
    ButtonScene scene;
    const CGSize phone = scene.ui.window().bounds().size;
    render::WindowHost host(scene.ui.windowPtr());
    for (const Shape& shape : {Shape{{514, 1100}, 1}, Shape{{800, 700}, 1}, Shape{{600, 1200}, 1}}) {
        SCOPED_TRACE(nameOf(shape));
        host.resize(static_cast<int>(shape.window.width), static_cast<int>(shape.window.height));
        for (int i = 0; i < 100 && host.size() != shape.window; ++i) host.processEventsFor(0.01);
        ASSERT_EQ(shape.window, host.size());
        render::ScreenPicture picture;
        picture.setWindow(shape.window, shape.ratio, phone);
        ASSERT_EQ(picture.placement().scale, host.letterbox().scale);
        const QImage window = wholePaint(picture, scene.ui.window(), shape);
        const QPoint origin(static_cast<int>(picture.placement().origin.x), static_cast<int>(picture.placement().origin.y));
        int wrong = 0;
        for (std::size_t i = 0; i < scene.buttons.size(); ++i) {
            for (const QPoint& px : pixelsAcrossEdges(scene.buttons[i]->frame(), picture.pictureScale(), origin, {0.5})) {
                const int painted = scene.buttonOfColour(window.pixel(px));
                const std::vector<int> before = scene.taps;
                host.postMouseClick(reportedAt(px, 1));
                host.processEventsFor(0.002);
                int pressed = -1;
                for (std::size_t b = 0; b < scene.taps.size(); ++b)
                    if (scene.taps[b] != before[b]) pressed = static_cast<int>(b);
                if (painted != pressed && ++wrong <= 3)
                    ADD_FAILURE() << "window pixel (" << px.x() << ", " << px.y() << ") shows button " << painted
                                  << " but a click there taps " << pressed;
                scene.ui.advance(0.5);  // no double clicks
            }
        }
        EXPECT_EQ(0, wrong);
    }
}

}  // namespace
