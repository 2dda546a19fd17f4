#include "platform/render/WindowHost.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QRegion>
#include <QTimer>
#include <QWheelEvent>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/QtSupport.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/ViewAnimator.h"

namespace pf::render {

CGPoint Letterbox::toScreen(CGPoint p) const { return {(p.x - origin.x) / scale, (p.y - origin.y) / scale}; }
CGPoint Letterbox::toWindow(CGPoint p) const { return {origin.x + p.x * scale, origin.y + p.y * scale}; }
bool Letterbox::containsWindowPoint(CGPoint p, CGSize screen) const {
    const CGPoint s = toScreen(p);
    return s.x >= 0 && s.y >= 0 && s.x < screen.width && s.y < screen.height;
}

Letterbox letterboxFor(CGSize window, CGSize screen) {
    Letterbox lb;
    if (screen.width <= 0 || screen.height <= 0 || window.width <= 0 || window.height <= 0) return lb;
    lb.scale = std::min(window.width / screen.width, window.height / screen.height);
    // Whole window pixels for the margins, so a whole scale puts every point on whole pixels.
    lb.origin = {std::floor((window.width - screen.width * lb.scale) / 2),
                 std::floor((window.height - screen.height * lb.scale) / 2)};
    return lb;
}

namespace {

// A wheel notch (120 eighths of a degree) scrolls this many points, whatever the window's scale.
constexpr double kPointsPerWheelNotch = 60;

// What a key or the input method typed, as typed (characters outside the Basic Multilingual
// Plane, emoji combined with a skin tone or a joiner, CJK), less the control characters that
// keys such as Ctrl+letter or Delete carry, which type nothing.
std::string typedText(const QString& text) {
    QString kept;
    for (const char32_t c : text.toUcs4())
        if (QChar::category(c) != QChar::Other_Control && !QChar::isSurrogate(c)) kept.append(QString::fromUcs4(&c, 1));
    return kept.toStdString();
}

// What a changed view's rectangle is widened by before it is painted again: antialiased edges,
// text and shadows reach a little past their bounds.
constexpr double kDirtyMarginPoints = 2;

class HostWindow : public QRasterWindow {
public:
    std::weak_ptr<UIWindow> window;
    int paints = 0;
    QRect lastPaint;
    bool pressed = false;
    // The screen as last painted, at `pictureScale` pixels per point; `stale` parts (its pixels)
    // are painted again before the next paint shows it, all of it when `pictureStale`.
    QImage picture;
    double pictureScale = 0;
    bool pictureStale = true;
    QRegion stale;

    // The tree changed: `whole`, or in `rects` (window points). Only those parts are painted
    // again, into the picture and on the window.
    void invalidate(bool whole, const std::vector<CGRect>& rects) {
        if (whole || picture.isNull()) {
            pictureStale = true;
            update();
            return;
        }
        const Letterbox lb = placement();
        for (const CGRect& r : rects) {
            const CGRect wide = r.insetBy(-kDirtyMarginPoints, -kDirtyMarginPoints);
            const QRect pixels(QPoint(static_cast<int>(std::floor(wide.minX() * pictureScale)),
                                      static_cast<int>(std::floor(wide.minY() * pictureScale))),
                               QPoint(static_cast<int>(std::ceil(wide.maxX() * pictureScale)) - 1,
                                      static_cast<int>(std::ceil(wide.maxY() * pictureScale)) - 1));
            stale += pixels & picture.rect();
            update(QRectF(lb.origin.x + wide.minX() * lb.scale, lb.origin.y + wide.minY() * lb.scale,
                          wide.width() * lb.scale, wide.height() * lb.scale)
                       .toAlignedRect());
        }
    }

    Letterbox placement() const {
        auto w = window.lock();
        if (!w) return {};
        return letterboxFor({static_cast<CGFloat>(width()), static_cast<CGFloat>(height())}, w->bounds().size);
    }
    CGPoint toScreen(const QPointF& p) const { return placement().toScreen({p.x(), p.y()}); }

protected:
    void paintEvent(QPaintEvent* e) override {
        auto w = window.lock();
        if (!w) return;
        ++paints;
        lastPaint = e->region().boundingRect();
        const Letterbox lb = placement();
        const CGSize screen = w->bounds().size;
        // Painted at the window's own resolution, not stretched from a phone-sized picture.
        const double scale = devicePixelRatio() * lb.scale;
        const QSize size(std::max(1, static_cast<int>(std::ceil(screen.width * scale))),
                         std::max(1, static_cast<int>(std::ceil(screen.height * scale))));
        if (pictureStale || picture.size() != size || pictureScale != scale) {
            picture = renderBitmap(*w, scale);
            pictureScale = scale;
            pictureStale = false;
            stale = QRegion();
        } else if (!stale.isEmpty()) {
            repaintBitmap(*w, picture, scale, stale);
            stale = QRegion();
        }
        // What the desktop asks for beyond that (an expose) comes from the picture as it is.
        QPainter p(this);
        p.setClipRegion(e->region());
        p.fillRect(lastPaint, QColor(0x20, 0x20, 0x20));
        p.drawImage(QRectF(lb.origin.x, lb.origin.y, screen.width * lb.scale, screen.height * lb.scale), picture);
    }
    void mousePressEvent(QMouseEvent* e) override {
        auto w = window.lock();
        if (!w || e->button() != Qt::LeftButton) return;
        // A press in a margin touches nothing.
        if (!placement().containsWindowPoint({e->position().x(), e->position().y()}, w->bounds().size)) return;
        pressed = true;
        // The desktop measures a double click's distance in its own pixels.
        w->setDesktopScale(placement().scale);
        w->sendTouch(UITouchPhase::Began, toScreen(e->position()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (auto w = window.lock(); w && pressed) w->sendTouch(UITouchPhase::Moved, toScreen(e->position()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (auto w = window.lock(); w && e->button() == Qt::LeftButton && pressed) {
            pressed = false;
            w->sendTouch(UITouchPhase::Ended, toScreen(e->position()));
        }
    }
    void wheelEvent(QWheelEvent* e) override {
        auto w = window.lock();
        if (!w) return;
        const Letterbox lb = placement();
        if (!lb.containsWindowPoint({e->position().x(), e->position().y()}, w->bounds().size)) return;
        // Touchpads report pixels (the content follows the fingers); wheels report notches.
        const bool pixels = !e->pixelDelta().isNull();
        const double dx = pixels ? e->pixelDelta().x() / lb.scale : e->angleDelta().x() / 120.0 * kPointsPerWheelNotch;
        const double dy = pixels ? e->pixelDelta().y() / lb.scale : e->angleDelta().y() / 120.0 * kPointsPerWheelNotch;
        // Turning the wheel towards the user moves the content up, towards its end.
        w->scrollWheel(toScreen(e->position()), {-dx, -dy});
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
            const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
            if (auto w = window.lock()) moveEditingToNextField(*w, back);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
            if (auto w = window.lock()) e->key() == Qt::Key_Escape ? w->pressEscapeKey() : w->pressReturnKey();
            return;
        }
        auto r = UIResponder::firstResponder();
        if (!r) return;
        if (e->key() == Qt::Key_Backspace) r->deleteBackward();
        else if (const std::string text = typedText(e->text()); !text.empty()) r->insertText(text);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::InputMethodQuery) {
            auto* q = static_cast<QInputMethodQueryEvent*>(e);
            q->setValue(Qt::ImEnabled, UIResponder::firstResponder() != nullptr);
            q->accept();
            return true;
        }
        if (e->type() == QEvent::InputMethod) {
            auto* im = static_cast<QInputMethodEvent*>(e);
            if (auto r = UIResponder::firstResponder())
                if (const std::string text = typedText(im->commitString()); !text.empty()) r->insertText(text);
            return true;
        }
        return QRasterWindow::event(e);
    }
};

}  // namespace

struct WindowHost::Impl {
    std::shared_ptr<UIWindow> window;
    std::unique_ptr<HostWindow> host;
    // Runs the main run loop when its next timer or wanted frame is due; stopped while nothing is.
    std::unique_ptr<QTimer> timer;
    std::chrono::steady_clock::time_point timerDue;
    // The run loop whose posts wake the host (tests install new main loops).
    RunLoop* wakingLoop = nullptr;
    std::uint64_t displayToken = 0;
    std::uint64_t paintedGeneration = 0;
    std::uint64_t paintedWholeGeneration = 0;
    int instanceLock = -1;  // held while the window lives; the system drops it when we exit

    // Runs what is due, then sleeps until the next thing is.
    void runLoop() {
        RunLoop::main().runUntilIdle(1000);
        sleepUntilDue();
    }
    // Arms the timer for the run loop's next deadline, or stops it when nothing is due; asked
    // after each pass and before the desktop loop blocks, since what the desktop's events did
    // (a click, a key) may want a frame.
    void sleepUntilDue() {
        RunLoop& loop = RunLoop::main();
        if (&loop != wakingLoop) wakeOnPosts(loop);
        const double wait = loop.timeToNextEvent();
        if (std::isinf(wait)) {
            timer->stop();
            return;
        }
        const auto ms = static_cast<int>(std::ceil(std::min(wait, 86400.0) * 1000));
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Armed for that time already: left alone rather than restarted at every event.
        if (timer->isActive() && due >= timerDue - std::chrono::milliseconds(1) && due <= timerDue + std::chrono::milliseconds(1))
            return;
        timerDue = due;
        timer->start(ms);
    }
    // A call posted to the loop from any thread queues one call of runLoop on the desktop loop
    // (the run loop coalesces them); queued calls die with the timer, their context.
    void wakeOnPosts(RunLoop& loop) {
        if (wakingLoop) wakingLoop->setWakeHandler({});
        wakingLoop = &loop;
        QTimer* context = timer.get();
        loop.setWakeHandler([this, context] {
            QMetaObject::invokeMethod(context, [this] { runLoop(); }, Qt::QueuedConnection);
        });
    }
};

namespace {
// The lowest free slot among running programs of this name (0 for the first), held by a lock
// on a per-user file until this process ends.
int takeInstanceSlot(const std::string& programName, int& lockFd) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime && *runtime ? runtime : "/tmp";
    for (int slot = 0; slot < 32; ++slot) {
        const std::string path =
            dir + "/" + programName + "-" + std::to_string(getuid()) + "-window-" + std::to_string(slot) + ".lock";
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lockFd = fd;
            return slot;
        }
        close(fd);
    }
    return 0;
}
}  // namespace

bool WindowHost::displayAvailable() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && std::string(qpa) == "offscreen") return false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

std::string WindowHost::platformName() {
    return QGuiApplication::instance() ? QGuiApplication::platformName().toStdString() : std::string();
}

WindowHost::WindowHost(std::shared_ptr<UIWindow> window) : m_impl(std::make_unique<Impl>()) {
    qt::ensureGuiApplication();
    m_impl->window = std::move(window);
    m_impl->host = std::make_unique<HostWindow>();
    m_impl->host->window = m_impl->window;
    const auto& profile = UIScreen::mainScreen()->profile();
    m_impl->host->resize(static_cast<int>(profile.width), static_cast<int>(profile.height));
    m_impl->host->setMinimumSize(QSize(static_cast<int>(profile.width / 2), static_cast<int>(profile.height / 2)));
    // Repaint what changed since the last paint: the rectangles the views marked, or everything.
    Impl* impl = m_impl.get();
    m_impl->displayToken = ViewAnimator::addDisplayObserver([impl](double) {
        const auto generation = UIView::displayGeneration();
        if (generation == impl->paintedGeneration) return;
        impl->paintedGeneration = generation;
        const auto whole = UIView::wholeDisplayGeneration();
        const bool everything = whole != impl->paintedWholeGeneration;
        impl->paintedWholeGeneration = whole;
        impl->host->invalidate(everything, impl->window->takeDirtyRects());
    });
    // The main run loop runs inside the desktop loop: a timer wakes it when its next work is due
    // (precisely: frames are due at their times), a post from another thread at once.
    m_impl->timer = std::make_unique<QTimer>();
    m_impl->timer->setSingleShot(true);
    m_impl->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_impl->timer.get(), &QTimer::timeout, [impl] { impl->runLoop(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_impl->timer.get(),
                         [impl] { impl->sleepUntilDue(); });
    m_impl->wakeOnPosts(RunLoop::main());
    m_impl->timer->start(0);
}

WindowHost::~WindowHost() {
    ViewAnimator::removeDisplayObserver(m_impl->displayToken);
    // No post wakes the host once it has gone; queued wake-ups go with the timer.
    if (m_impl->wakingLoop) m_impl->wakingLoop->setWakeHandler({});
    if (m_impl->timer) m_impl->timer->stop();
    if (m_impl->instanceLock >= 0) close(m_impl->instanceLock);
}

void WindowHost::setTitle(const std::string& title) {
    m_impl->host->setTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}
std::string WindowHost::title() const { return m_impl->host->title().toStdString(); }

void WindowHost::placeApartFromOtherInstances(const std::string& programName) {
    if (m_impl->instanceLock >= 0) return;
    const int slot = takeInstanceSlot(programName, m_impl->instanceLock);
    if (slot == 0) return;  // the first one goes where the desktop puts it
    constexpr int kStep = 40;
    m_impl->host->setPosition(kStep * slot, kStep * slot);
}

void WindowHost::resize(int width, int height) { m_impl->host->resize(width, height); }
CGSize WindowHost::size() const { return {static_cast<CGFloat>(m_impl->host->width()), static_cast<CGFloat>(m_impl->host->height())}; }
CGPoint WindowHost::position() const {
    const QPoint p = m_impl->host->position();
    return {static_cast<CGFloat>(p.x()), static_cast<CGFloat>(p.y())};
}
Letterbox WindowHost::letterbox() const { return m_impl->host->placement(); }

void WindowHost::show() { m_impl->host->show(); }
bool WindowHost::isExposed() const { return m_impl->host->isExposed(); }
int WindowHost::exec() { return QGuiApplication::exec(); }
void WindowHost::quit() { QGuiApplication::quit(); }
int WindowHost::paintCount() const { return m_impl->host->paints; }
CGRect WindowHost::lastPaintRect() const {
    const QRect r = m_impl->host->lastPaint;
    return {static_cast<CGFloat>(r.x()), static_cast<CGFloat>(r.y()), static_cast<CGFloat>(r.width()),
            static_cast<CGFloat>(r.height())};
}
double WindowHost::nextWakeIn() const {
    if (!m_impl->timer->isActive()) return std::numeric_limits<double>::infinity();
    return m_impl->timer->remainingTime() / 1000.0;
}

void WindowHost::processEventsFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        RunLoop::main().runUntilIdle(1000);
    }
}

void WindowHost::postMouseClick(CGPoint p) {
    const QPointF local(p.x, p.y);
    const QPointF global = m_impl->host->mapToGlobal(local);
    QCoreApplication::postEvent(m_impl->host.get(), new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                                    Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(m_impl->host.get(), new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                                    Qt::NoButton, Qt::NoModifier));
}

void WindowHost::postMouseDrag(CGPoint from, CGPoint to, int steps) {
    auto post = [this](QEvent::Type type, CGPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local(p.x, p.y);
        QCoreApplication::postEvent(m_impl->host.get(), new QMouseEvent(type, local, m_impl->host->mapToGlobal(local), button,
                                                                        buttons, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        post(QEvent::MouseMove, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, Qt::NoButton, Qt::LeftButton);
    }
    post(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void WindowHost::postWheel(CGPoint p, double deltaY) {
    const QPointF local(p.x, p.y);
    const QPointF global = m_impl->host->mapToGlobal(local);
    QCoreApplication::postEvent(m_impl->host.get(),
                                new QWheelEvent(local, global, QPoint(0, static_cast<int>(deltaY)),
                                                QPoint(0, static_cast<int>(deltaY * 2)), Qt::NoButton, Qt::NoModifier,
                                                Qt::NoScrollPhase, false));
}

void WindowHost::postText(const std::string& utf8, bool inputMethod) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (inputMethod) {
        auto* e = new QInputMethodEvent();
        e->setCommitString(text);
        QCoreApplication::postEvent(m_impl->host.get(), e);
    } else {
        QCoreApplication::postEvent(m_impl->host.get(), new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, text));
    }
}

void WindowHost::postReturnKey() {
    QCoreApplication::postEvent(m_impl->host.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
}

void WindowHost::postEscapeKey() {
    QCoreApplication::postEvent(m_impl->host.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

void WindowHost::postTabKey(bool shift) {
    QCoreApplication::postEvent(m_impl->host.get(), shift ? new QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier)
                                                          : new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

}  // namespace pf::render
