/*
 * Serves round flag images to QML. requestImage turns the id and size into a cache key under a
 * lock, and renderRound paints the SVG into a square and then into a circle only on a cache miss.
 */
#include "flag_image_provider.h"

#include "app_theme.h"

#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kDefaultSide = 96;
}

FlagImageProvider::FlagImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage FlagImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // The larger requested dimension sets the side; a request with no size, or a non-positive one,
    // gets 96 pixels.
    int side = qMax(requestedSize.width(), requestedSize.height());
    if (side <= 0)
        side = kDefaultSide;
    // Lower-casing makes "DE" and "de" share one cache entry and SVG file, while the "@side"
    // suffix keeps each size separate.
    const QString code = id.toLower();
    const QString key = code + u'@' + QString::number(side);

    // Image providers may be asked from the scene graph's loader threads.
    QMutexLocker locker(&m_lock);
    auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd())
        it = m_cache.insert(key, renderRound(code, side));
    if (size)
        *size = it->size();
    return *it;
}

QImage FlagImageProvider::renderRound(const QString &code, int side)
{
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    // The muted fill shows when the SVG is missing or invalid, so any code still yields a disc.
    square.fill(AppTheme::textMuted());
    QSvgRenderer svg(u":/flags/"_s + code + u".svg"_s);
    if (svg.isValid()) {
        QPainter flag(&square);
        flag.setRenderHint(QPainter::Antialiasing);
        svg.render(&flag, QRectF(0, 0, side, side));
    }

    // Filling a circle with the square as brush gives smooth edges; a clip
    // path would not be antialiased.
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(square));
    painter.drawEllipse(QRectF(0, 0, side, side));
    return round;
}
