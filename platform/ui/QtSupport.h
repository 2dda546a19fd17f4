#pragma once
// Internal to platform/: the bridge between the platform's types and Qt. Never included by
// kit or application code (only platform/ sees Qt).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/CGContext.h"
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace pf::qt {

// Makes sure a QGuiApplication exists (created lazily on the calling thread; the offscreen
// platform plugin is chosen when no display is available). False when a non-GUI Qt application
// already exists, in which case text falls back to estimated metrics.
bool ensureGuiApplication();

QString toQString(std::string_view s);
QColor toQColor(const UIColor* c);
QFont toQFont(const UIFont& f);
// All picture bitmaps use the same resolution, at which one typographic point is one pixel.
constexpr int kDotsPerMeter = 2835;
QImage newImage(int w, int h, bool opaque = false);
const QPaintDevice* measureDevice();

struct TextLines {
    std::unique_ptr<QTextLayout> layout;
    int lines = 0;
    qreal width = 0;
    qreal height = 0;
};
// Lays text out as measureText describes; `formats` carry attributed runs (may be empty).
TextLines layoutText(const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& formats,
                     qreal maxWidth, int maxLines, qreal maxHeight, Qt::Alignment alignment);
QList<QTextLayout::FormatRange> formatsOf(const NSAttributedString& s, const QFont& base, const UIColor* baseColor);

QImage& bitmapOf(const UIImage& image);
std::shared_ptr<UIImage> imageFromBitmap(QImage bitmap, CGFloat scale);

struct ContextState;
// Wraps a painter that belongs to someone else (the renderer's target) in a drawing context.
std::unique_ptr<CGContext> wrapPainter(QPainter& painter, CGSize pointSize, CGFloat scale);
QPainter& painterOf(CGContext& context);

}  // namespace pf::qt
