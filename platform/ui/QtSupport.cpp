/*
 * Bridges the platform's strings, colours, fonts and attributed runs to Qt, and holds the
 * process-wide Qt state they need: a QGuiApplication created on demand, a shared 1×1 measuring
 * image, and the text and emoji font families, each loaded once from a file. toQFont reads
 * pinnedFontFamily, which first makes sure the GUI application exists, so fonts depend on it.
 * formatsOf and emojiFormats give QTextLayout format ranges in UTF-16 positions: the base and run
 * formats first, and the emoji ranges to be laid after them.
 */
#include "platform/ui/QtSupport.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStyleHints>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/Unicode.h"

namespace pf::qt {

bool ensureGuiApplication() {
    // Three cases: a GUI application already exists (true), a non-GUI core application exists
    // (false, and nothing is created), or there is none, and one is made.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    if (QCoreApplication::instance()) return false;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Offscreen is forced only when all three variables are unset or empty. It has to be set
    // before construction, since the platform plugin is picked then.
    if ((!qpa || !*qpa) && (!display || !*display) && (!wayland || !*wayland))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because Qt keeps referring to argc and argv for the application's whole lifetime.
    static int argc = 1;
    static char name[] = "app";
    static char* argv[] = {name, nullptr};
    // Lives for the rest of the process; destroying it while views hold fonts would bite.
    new QGuiApplication(argc, argv);
    return true;
}

double doubleClickInterval() {
    if (!ensureGuiApplication()) return 0.4;
    // Qt reports milliseconds; for example, 400 becomes 0.4 seconds.
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

double doubleClickDistance() {
    if (!ensureGuiApplication()) return 5;
    return QGuiApplication::styleHints()->mouseDoubleClickDistance();
}

QString toQString(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QColor toQColor(const UIColor* c) {
    // A null colour becomes fully transparent. Components are clamped, so 1.2 gives 1 and -0.1
    // gives 0.
    if (!c) return QColor(0, 0, 0, 0);
    QColor q;
    q.setRgbF(static_cast<float>(std::clamp(c->red(), 0.0, 1.0)), static_cast<float>(std::clamp(c->green(), 0.0, 1.0)),
              static_cast<float>(std::clamp(c->blue(), 0.0, 1.0)), static_cast<float>(std::clamp(c->alpha(), 0.0, 1.0)));
    return q;
}

QFont toQFont(const UIFont& f) {
    QFont q;
    // Looked up once per process. An empty family leaves Qt's default family in place.
    static const QString family = QString::fromStdString(pinnedFontFamily());
    if (!family.isEmpty()) q.setFamily(family);
    // Zero or negative sizes become 0.5 points, so Qt never gets an invalid size.
    q.setPointSizeF(std::max(0.5, f.pointSize()));
    q.setBold(f.isBold());
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::PreferAntialias);
    q.setKerning(false);
    return q;
}

QImage newImage(int w, int h, bool opaque) {
    // Never smaller than 1×1, since a zero-sized QImage would be null. Opaque images start black,
    // others transparent.
    QImage img(std::max(w, 1), std::max(h, 1), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(kDotsPerMeter);
    img.setDotsPerMeterY(kDotsPerMeter);
    img.fill(opaque ? Qt::black : Qt::transparent);
    return img;
}

const QPaintDevice* measureDevice() {
    // Deliberately never freed, so measurements can still use it during shutdown.
    static QImage* device = new QImage(newImage(1, 1));
    return device;
}

// The first range covers the whole text in the base font; the run ranges follow in the string's
// order, so later runs stay after earlier ones. A run sets only the properties it has, leaving the
// rest to the ranges before it.
QList<QTextLayout::FormatRange> formatsOf(const NSAttributedString& s, const QFont& base) {
    QList<QTextLayout::FormatRange> out;
    QTextLayout::FormatRange all;
    all.start = 0;
    all.length = static_cast<int>(s.length());
    all.format.setFont(base);
    out.push_back(all);
    for (const auto& run : s.runs()) {
        QTextLayout::FormatRange r;
        r.start = static_cast<int>(run.range.location);
        r.length = static_cast<int>(run.range.length);
        if (run.attributes.font) r.format.setFont(toQFont(*run.attributes.font));
        if (run.attributes.foregroundColor) r.format.setForeground(toQColor(run.attributes.foregroundColor.get()));
        if (run.attributes.backgroundColor) r.format.setBackground(toQColor(run.attributes.backgroundColor.get()));
        if (run.attributes.underline) r.format.setFontUnderline(true);
        out.push_back(r);
    }
    return out;
}

std::u16string_view utf16Of(const QString& s) {
    // Points into the QString's own UTF-16 buffer, so the view is valid only while `s` lives
    // unchanged.
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

namespace {

// The pinned emoji font's family; empty when it could not be loaded. Loaded on the first emoji,
// so text without emoji never pays for it.
const QString& emojiFamily() {
    static std::once_flag once;
    static QString family;
    // Runs once even across threads. A failed load leaves the family empty for good; it is not
    // retried.
    std::call_once(once, [] {
        const char* env = std::getenv("APP_EMOJI_FONT_FILE");
        const QString path = env && *env ? QString::fromUtf8(env)
                                         : QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList loaded = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!loaded.isEmpty()) family = loaded.front();
    });
    return family;
}

// The emoji font alone, without Qt's fallback fonts: Qt would take a variation selector, which
// the emoji font leaves to the shaper, from another font, and so split the sequence it belongs
// to (a keycap, a flag with U+FE0F) into separate glyphs.
constexpr auto kEmojiStrategy = QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging);

}  // namespace

QList<QTextLayout::FormatRange> emojiFormats(const QString& text) {
    QList<QTextLayout::FormatRange> out;
    const auto characters = unicode::emojiCharacters(utf16Of(text));
    // The emoji are found first, so the emoji font is loaded only once some text actually holds
    // emoji.
    if (characters.empty() || emojiFamily().isEmpty()) return out;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{emojiFamily()});  // only the font: size and weight stay the text's
    format.setFontStyleStrategy(kEmojiStrategy);
    QFont font;
    font.setFamilies({emojiFamily()});
    font.setStyleStrategy(kEmojiStrategy);
    // Metrics on the shared measuring image, used only to test whether the font has a glyph.
    const QFontMetricsF emojiFont(font, measureDevice());
    for (const auto& [start, length] : characters) {
        // A character with a part the emoji font lacks keeps the text's fonts.
        bool covered = true;
        for (const uint c : QStringView(text).mid(static_cast<qsizetype>(start), static_cast<qsizetype>(length)).toUcs4())
            covered = covered && (c == 0xFE0E || c == 0xFE0F || emojiFont.inFontUcs4(c));
        if (!covered) continue;
        // Adjacent covered characters share one range: for example, [0,2) followed by [2,4)
        // becomes [0,4).
        if (!out.isEmpty() && out.back().start + out.back().length == static_cast<int>(start)) {
            out.back().length += static_cast<int>(length);
            continue;
        }
        QTextLayout::FormatRange r;
        r.start = static_cast<int>(start);
        r.length = static_cast<int>(length);
        r.format = format;
        out.push_back(r);
    }
    return out;
}

}  // namespace pf::qt

namespace pf {

// Cached for the process. Without a GUI application the family stays empty for good, and toQFont
// then leaves Qt's default family.
std::string pinnedFontFamily() {
    static std::once_flag once;
    static std::string family;
    std::call_once(once, [] {
        if (!qt::ensureGuiApplication()) return;
        const char* env = std::getenv("APP_FONT_FILE");
        const QString path = env && *env ? QString::fromUtf8(env)
                                         : QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
        const int id = QFontDatabase::addApplicationFont(path);
        if (id >= 0) {
            const auto families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) family = families.front().toStdString();
        }
        // If the font file fails to load, the system's general font family is used, so the result
        // is empty only when there is no GUI application.
        if (family.empty()) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
    });
    return family;
}

}  // namespace pf
