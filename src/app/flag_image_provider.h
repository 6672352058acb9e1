#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>

// Round country flags for "image://flags/<code>". The bundled flags are
// square-cornered once Qt SVG drops their masks, so each one is painted
// through an elliptic clip; results are cached per code and size.
class FlagImageProvider : public QQuickImageProvider
{
public:
    FlagImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The round image of a two-letter code, side x side pixels; transparent
    // outside the circle. An unknown code yields a plain muted disc.
    static QImage renderRound(const QString &code, int side);

private:
    QMutex m_lock;
    QHash<QString, QImage> m_cache;
};
