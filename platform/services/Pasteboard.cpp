#include "platform/services/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/foundation/RunLoop.h"

namespace pf {

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

bool Pasteboard::useClipboard() const {
    // The clipboard belongs to the GUI thread; other threads use the in-process copy.
    return !m_inProcessOnly && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           RunLoop::isMainThread();
}

void Pasteboard::setString(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_text = text;
    if (useClipboard()) QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::optional<std::string> Pasteboard::string() const {
    std::lock_guard lock(m_mutex);
    if (useClipboard()) {
        QString text = QGuiApplication::clipboard()->text();
        if (text.isNull()) return std::nullopt;
        return text.toStdString();
    }
    return m_text;
}

void Pasteboard::setInProcessOnly(bool inProcess) {
    std::lock_guard lock(m_mutex);
    m_inProcessOnly = inProcess;
}

}  // namespace pf
