#include "platform/render/WindowHost.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QRegion>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/QtSupport.h"
#include "platform/ui/TextEditing.h"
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

// Longer texts are not offered to the input method as the text around the caret.
constexpr std::size_t kSurroundingTextLimit = 64 * 1024;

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

// The editing command of a key, as the desktop's own key bindings name them (Qt's standard
// sequences), and Shift: whether it extends the selection. Ctrl+Y and Ctrl+Shift+Z redo on
// every desktop. None for keys that type or that the window takes.
std::optional<std::pair<TextCommand, bool>> editingCommand(QKeyEvent* e) {
    struct Binding {
        QKeySequence::StandardKey key;
        TextCommand command;
        bool extend = false;
    };
    using K = QKeySequence;
    using C = TextCommand;
    static const Binding bindings[] = {
        {K::Copy, C::Copy}, {K::Cut, C::Cut}, {K::Paste, C::Paste}, {K::Undo, C::Undo}, {K::Redo, C::Redo},
        {K::SelectAll, C::SelectAll},
        {K::MoveToPreviousChar, C::MoveLeft}, {K::MoveToNextChar, C::MoveRight},
        {K::MoveToPreviousWord, C::MoveWordLeft}, {K::MoveToNextWord, C::MoveWordRight},
        {K::MoveToStartOfLine, C::MoveLineStart}, {K::MoveToEndOfLine, C::MoveLineEnd},
        {K::MoveToStartOfBlock, C::MoveLineStart}, {K::MoveToEndOfBlock, C::MoveLineEnd},
        {K::MoveToPreviousLine, C::MoveUp}, {K::MoveToNextLine, C::MoveDown},
        {K::MoveToStartOfDocument, C::MoveDocumentStart}, {K::MoveToEndOfDocument, C::MoveDocumentEnd},
        {K::SelectPreviousChar, C::MoveLeft, true}, {K::SelectNextChar, C::MoveRight, true},
        {K::SelectPreviousWord, C::MoveWordLeft, true}, {K::SelectNextWord, C::MoveWordRight, true},
        {K::SelectStartOfLine, C::MoveLineStart, true}, {K::SelectEndOfLine, C::MoveLineEnd, true},
        {K::SelectStartOfBlock, C::MoveLineStart, true}, {K::SelectEndOfBlock, C::MoveLineEnd, true},
        {K::SelectPreviousLine, C::MoveUp, true}, {K::SelectNextLine, C::MoveDown, true},
        {K::SelectStartOfDocument, C::MoveDocumentStart, true}, {K::SelectEndOfDocument, C::MoveDocumentEnd, true},
        {K::Delete, C::DeleteForward}, {K::Backspace, C::DeleteBackward},
        {K::DeleteStartOfWord, C::DeleteWordBackward}, {K::DeleteEndOfWord, C::DeleteWordForward},
    };
    for (const Binding& b : bindings)
        if (e->matches(b.key)) return std::make_pair(b.command, b.extend);
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
        (e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)))
        return std::make_pair(TextCommand::Redo, false);
    if (e->key() == Qt::Key_Backspace) return std::make_pair(TextCommand::DeleteBackward, false);
    return std::nullopt;
}

// The keys held with a mouse event that the views hear of.
UIKeyModifierFlags modifierFlags(const QMouseEvent* e) { return (e->modifiers() & Qt::ShiftModifier) ? UIKeyModifierShift : 0; }

// The editor being typed into, when it edits as the desktop's editors do.
TextInput* editingInput() { return dynamic_cast<TextInput*>(UIResponder::firstResponder().get()); }

// Around the screen, when the window's shape differs from the screen's.
constexpr QRgb kMarginColour = 0xff202020;

class HostWindow : public QRasterWindow {
public:
    std::weak_ptr<UIWindow> window;
    int paints = 0;
    QRect lastPaint;
    bool pressed = false;
    // The window has gone: the desktop closed it or another program destroyed it.
    std::function<void()> gone;
    // The screen as last painted, at `pictureScale` pixels per point; `stale` parts (its pixels)
    // are painted again before the next paint shows it, all of it when `pictureStale`.
    QImage picture;
    double pictureScale = 0;
    bool pictureStale = true;
    bool pictureOpaque = false;  // no pixel of it is translucent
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
            stale += dirtyPixels(r, pictureScale) & picture.rect();
            const CGRect wide = r.insetBy(-kDirtyMarginPoints, -kDirtyMarginPoints);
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
            pictureOpaque = paintsEveryPixel(*w, scale);
            stale = QRegion();
        } else if (!stale.isEmpty()) {
            repaintBitmap(*w, picture, scale, stale);
            pictureOpaque = pictureOpaque && paintsEveryPixel(*w, scale);
            stale = QRegion();
        }
        // What the desktop asks for beyond that (an expose) comes from the picture as it is.
        // One rectangle of the region at a time: under a clip of many rectangles Qt blends the
        // picture through its span functions, spread over its thread pool, at several times the
        // cost of the direct copy it makes under a rectangle.
        // An opaque picture is copied over what was there, and only the margins around it are
        // filled (whole window pixels on whole device pixels: the two meet without a seam).
        QPainter p(this);
        const QRectF placed(lb.origin.x, lb.origin.y, screen.width * lb.scale, screen.height * lb.scale);
        const double ratio = devicePixelRatio();
        const bool copied = pictureOpaque && ratio == std::floor(ratio);
        const QRect inside(QPoint(static_cast<int>(std::ceil(placed.left())), static_cast<int>(std::ceil(placed.top()))),
                           QPoint(static_cast<int>(std::floor(placed.right())) - 1,
                                  static_cast<int>(std::floor(placed.bottom())) - 1));
        for (const QRect& r : e->region()) {
            p.setClipRect(r);
            if (copied) {
                for (const QRect& margin : QRegion(r).subtracted(inside)) p.fillRect(margin, QColor(kMarginColour));
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(placed, picture);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            } else {
                p.fillRect(r, QColor(kMarginColour));
                p.drawImage(placed, picture);
            }
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        auto w = window.lock();
        if (w && e->button() == Qt::MiddleButton &&
            placement().containsWindowPoint({e->position().x(), e->position().y()}, w->bounds().size)) {
            // Linux pastes the primary selection where the middle button is pressed.
            TextInput::pasteSelectionAt(*w, toScreen(e->position()));
            return;
        }
        if (!w || e->button() != Qt::LeftButton) return;
        // A press in a margin touches nothing.
        if (!placement().containsWindowPoint({e->position().x(), e->position().y()}, w->bounds().size)) return;
        pressed = true;
        // The desktop measures a double click's distance in its own pixels.
        w->setDesktopScale(placement().scale);
        // Timed by the desktop's clock for double clicks, however late it is handled (events
        // made by the program itself carry no time).
        const std::optional<double> time =
            e->timestamp() ? std::optional<double>(static_cast<double>(e->timestamp()) / 1000.0) : std::nullopt;
        w->sendTouch(UITouchPhase::Began, toScreen(e->position()), 1, time, modifierFlags(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (auto w = window.lock(); w && pressed) w->sendTouch(UITouchPhase::Moved, toScreen(e->position()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (auto w = window.lock(); w && e->button() == Qt::LeftButton && pressed) {
            pressed = false;
            w->sendTouch(UITouchPhase::Ended, toScreen(e->position()), 1, std::nullopt, modifierFlags(e));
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
        if (TextInput* input = editingInput()) {
            if (const auto command = editingCommand(e)) {
                input->perform(command->first, command->second);
                caretMoved();
                return;
            }
        }
        if (e->key() == Qt::Key_Backspace) r->deleteBackward();
        else if (const std::string text = typedText(e->text()); !text.empty()) r->insertText(text);
        caretMoved();
    }
    // The input method follows the caret (its candidate window sits there).
    static void caretMoved() {
        if (auto* im = QGuiApplication::inputMethod()) im->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition);
    }
    // What the input method asks of the editor: where the caret is (window pixels), the text
    // around it, and whether it edits a secret.
    void answer(QInputMethodQueryEvent* q) {
        TextInput* input = editingInput();
        auto* view = dynamic_cast<UIView*>(input);
        auto w = window.lock();
        q->setValue(Qt::ImEnabled, UIResponder::firstResponder() != nullptr);
        if (!input || !view || !w) return;
        const bool secret = dynamic_cast<UITextField*>(view) && static_cast<UITextField*>(view)->isSecureTextEntry();
        if (secret) q->setValue(Qt::ImHints, static_cast<int>(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText));
        const CGRect caret = view->convertRectToView(input->caretRect(), nullptr);
        const Letterbox lb = placement();
        const CGPoint origin = lb.toWindow(caret.origin);
        q->setValue(Qt::ImCursorRectangle, QRectF(origin.x, origin.y, std::max<CGFloat>(1, caret.width() * lb.scale),
                                                  caret.height() * lb.scale));
        TextEditing& editing = input->editing();
        if (secret || editing.text().size() > kSurroundingTextLimit) return;
        q->setValue(Qt::ImSurroundingText, QString::fromStdString(editing.text()));
        q->setValue(Qt::ImCursorPosition, static_cast<int>(editing.unitsAt(editing.caret())));
        q->setValue(Qt::ImAnchorPosition, static_cast<int>(editing.unitsAt(editing.anchor())));
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::InputMethodQuery) {
            answer(static_cast<QInputMethodQueryEvent*>(e));
            e->accept();
            return true;
        }
        if (e->type() == QEvent::InputMethod) {
            auto* im = static_cast<QInputMethodEvent*>(e);
            auto r = UIResponder::firstResponder();
            TextInput* input = editingInput();
            // The text being composed shows at the caret until it is committed or dropped.
            if (input) input->setMarkedText(typedText(im->preeditString()));
            if (r)
                if (const std::string text = typedText(im->commitString()); !text.empty()) r->insertText(text);
            caretMoved();
            return true;
        }
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) TextInput::setWindowFocused(e->type() == QEvent::FocusIn);
        const bool handled = QRasterWindow::event(e);
        // The desktop closed the window (its close button, Alt+F4, WM_DELETE_WINDOW).
        if (e->type() == QEvent::Close && e->isAccepted() && gone) gone();
        return handled;
    }
};

// Another program may destroy the window without asking (XDestroyWindow, as `xdotool
// windowclose` does). The X server then tells every client that watches the window's structure,
// as the windowing platform does for its windows, but the platform turns that notice into no
// event: only the raw event says the window has gone.
class DestroyWatch : public QAbstractNativeEventFilter {
public:
    explicit DestroyWatch(HostWindow& window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // handle(): the native window exists (asking for winId() before would create it).
        if (type != "xcb_generic_event_t" || !m_window.handle()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == m_window.winId() && m_window.gone) m_window.gone();
        return false;
    }

private:
    HostWindow& m_window;
};

// ----- the display going away -----
// When the connection to the X server breaks (the server ended, the session was logged out),
// the windowing platform logs a warning and ends the process at once (exit(1)) from within the
// desktop loop: the loop never returns. The warning is the last moment the program's own code
// runs with everything still in place, so the host listens to the platform's messages and, when
// the connection itself says it broke (whatever the words), runs the program's last words once.
std::function<void()>& lastWordsSlot() {
    static auto* words = new std::function<void()>;
    return *words;
}
QtMessageHandler& previousMessageHandler() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

bool displayConnectionBroke() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && xcb_connection_has_error(connection) != 0;
}

void watchPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread() && lastWordsSlot() && displayConnectionBroke()) {
        auto words = std::exchange(lastWordsSlot(), {});
        words();
    }
    if (QtMessageHandler previous = previousMessageHandler()) previous(type, context, text);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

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
    std::unique_ptr<DestroyWatch> destroyWatch;
    bool gone = false;
    bool ownsLastWords = false;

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
    Impl* impl = m_impl.get();
    // However the window went, the desktop loop ends (or, not running yet, will not start).
    m_impl->host->gone = [impl] {
        if (impl->gone) return;
        impl->gone = true;
        QGuiApplication::quit();
    };
    m_impl->destroyWatch = std::make_unique<DestroyWatch>(*m_impl->host);
    QCoreApplication::instance()->installNativeEventFilter(m_impl->destroyWatch.get());
    const auto& profile = UIScreen::mainScreen()->profile();
    m_impl->host->resize(static_cast<int>(profile.width), static_cast<int>(profile.height));
    m_impl->host->setMinimumSize(QSize(static_cast<int>(profile.width / 2), static_cast<int>(profile.height / 2)));
    // Repaint what changed since the last paint: the rectangles the views marked, or everything.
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
    m_impl->host->gone = nullptr;  // the window's own end, as the host goes, ends no loop
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(m_impl->destroyWatch.get());
    if (m_impl->ownsLastWords) lastWordsSlot() = nullptr;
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
int WindowHost::exec() { return m_impl->gone ? 0 : QGuiApplication::exec(); }
void WindowHost::quit() { QGuiApplication::quit(); }
bool WindowHost::windowGone() const { return m_impl->gone; }

void WindowHost::onDisplayLost(std::function<void()> lastWords) {
    static const bool installed = [] {
        previousMessageHandler() = qInstallMessageHandler(watchPlatformMessages);
        return true;
    }();
    (void)installed;
    lastWordsSlot() = std::move(lastWords);
    m_impl->ownsLastWords = true;
}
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

void WindowHost::postMouseClick(CGPoint p, bool shift, std::optional<double> desktopTime) {
    const QPointF local(p.x, p.y);
    const QPointF global = m_impl->host->mapToGlobal(local);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    auto* press = new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    auto* release = new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
    if (desktopTime) {
        const auto ms = static_cast<ulong>(std::llround(*desktopTime * 1000));
        press->setTimestamp(ms);
        release->setTimestamp(ms);
    }
    QCoreApplication::postEvent(m_impl->host.get(), press);
    QCoreApplication::postEvent(m_impl->host.get(), release);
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

void WindowHost::postKey(const std::string& sequence, const std::string& text) {
    const QKeySequence keys = QKeySequence::fromString(QString::fromStdString(sequence), QKeySequence::PortableText);
    if (keys.isEmpty()) return;
    const QKeyCombination combination = keys[0];
    QCoreApplication::postEvent(m_impl->host.get(), new QKeyEvent(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(),
                                                                   QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
}

void WindowHost::postPreedit(const std::string& preedit) {
    QCoreApplication::postEvent(m_impl->host.get(),
                                new QInputMethodEvent(QString::fromUtf8(preedit.data(), static_cast<qsizetype>(preedit.size())), {}));
}

void WindowHost::postMiddleClick(CGPoint p) {
    const QPointF local(p.x, p.y);
    const QPointF global = m_impl->host->mapToGlobal(local);
    QCoreApplication::postEvent(m_impl->host.get(), new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::MiddleButton,
                                                                    Qt::MiddleButton, Qt::NoModifier));
    QCoreApplication::postEvent(m_impl->host.get(), new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::MiddleButton,
                                                                    Qt::NoButton, Qt::NoModifier));
}

CGRect WindowHost::inputMethodCaretRect() const {
    QInputMethodQueryEvent query(Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(m_impl->host.get(), &query);
    const QRectF r = query.value(Qt::ImCursorRectangle).toRectF();
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace pf::render
