#include "platform/render/WindowHost.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRasterWindow>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <cstdlib>

#include "platform/foundation/RunLoop.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/QtSupport.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/ViewAnimator.h"

namespace pf::render {

namespace {

class HostWindow : public QRasterWindow {
public:
    std::weak_ptr<UIWindow> window;
    int paints = 0;
    bool pressed = false;

protected:
    void paintEvent(QPaintEvent*) override {
        auto w = window.lock();
        if (!w) return;
        ++paints;
        const qreal dpr = devicePixelRatio();
        auto image = renderView(*w, dpr);
        QPainter p(this);
        if (image) p.drawImage(QRectF(0, 0, width(), height()), qt::bitmapOf(*image));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (auto w = window.lock(); w && e->button() == Qt::LeftButton) {
            pressed = true;
            w->sendTouch(UITouchPhase::Began, {e->position().x(), e->position().y()});
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (auto w = window.lock(); w && pressed) w->sendTouch(UITouchPhase::Moved, {e->position().x(), e->position().y()});
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (auto w = window.lock(); w && e->button() == Qt::LeftButton && pressed) {
            pressed = false;
            w->sendTouch(UITouchPhase::Ended, {e->position().x(), e->position().y()});
        }
    }
    void wheelEvent(QWheelEvent* e) override {
        auto w = window.lock();
        if (!w) return;
        UIView* hit = w->hitTest({e->position().x(), e->position().y()}, nullptr);
        for (UIView* v = hit; v; v = v->superview()) {
            auto* s = dynamic_cast<UIScrollView*>(v);
            if (!s || !s->scrollEnabled) continue;
            const QPoint delta = e->pixelDelta().isNull() ? e->angleDelta() / 2 : e->pixelDelta();
            CGPoint o = s->contentOffset();
            o.x -= delta.x();
            o.y -= delta.y();
            const CGPoint lo = s->minimumContentOffset(), hi = s->maximumContentOffset();
            s->setContentOffset({std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)});
            break;
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        auto r = UIResponder::firstResponder();
        if (!r) return;
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) r->insertReturn();
        else if (e->key() == Qt::Key_Backspace) r->deleteBackward();
        else if (!e->text().isEmpty() && e->text().at(0).isPrint()) r->insertText(e->text().toStdString());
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
            if (auto r = UIResponder::firstResponder(); r && !im->commitString().isEmpty())
                r->insertText(im->commitString().toStdString());
            return true;
        }
        return QRasterWindow::event(e);
    }
};

}  // namespace

struct WindowHost::Impl {
    std::shared_ptr<UIWindow> window;
    std::unique_ptr<HostWindow> host;
    std::unique_ptr<QTimer> timer;
    std::uint64_t displayToken = 0;
    std::uint64_t paintedGeneration = 0;
};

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
    m_impl->host->setTitle(QStringLiteral("App"));
    // Repaint only when the tree changed since the last paint or something is animating.
    Impl* impl = m_impl.get();
    m_impl->displayToken = ViewAnimator::addDisplayObserver([impl](double) {
        const auto generation = UIView::displayGeneration();
        if (generation != impl->paintedGeneration || ViewAnimator::shared().hasActiveAnimations()) {
            impl->paintedGeneration = generation;
            impl->host->update();  // marks the whole window dirty and asks for a paint
        }
    });
    // The main run loop runs inside the desktop loop: a timer wakes it when its next work is due.
    m_impl->timer = std::make_unique<QTimer>();
    m_impl->timer->setSingleShot(true);
    QObject::connect(m_impl->timer.get(), &QTimer::timeout, [impl] {
        RunLoop::main().runUntilIdle(1000);
        const double wait = std::min(RunLoop::main().timeToNextEvent(), 0.016);
        impl->timer->start(static_cast<int>(wait * 1000));
    });
    m_impl->timer->start(0);
}

WindowHost::~WindowHost() {
    ViewAnimator::removeDisplayObserver(m_impl->displayToken);
    if (m_impl->timer) m_impl->timer->stop();
}

void WindowHost::show() { m_impl->host->show(); }
bool WindowHost::isExposed() const { return m_impl->host->isExposed(); }
int WindowHost::exec() { return QGuiApplication::exec(); }
void WindowHost::quit() { QGuiApplication::quit(); }
int WindowHost::paintCount() const { return m_impl->host->paints; }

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

}  // namespace pf::render
