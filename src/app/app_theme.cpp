#include "app_theme.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

using namespace Qt::Literals::StringLiterals;

QString AppTheme::fontFamily()
{
    return u"Outfit"_s;
}

QString AppTheme::monoFamily()
{
    return u"monospace"_s;
}

QString AppTheme::iconFamily()
{
    return u"Material Icons Round"_s;
}

QString AppTheme::outlinedIconFamily()
{
    return u"Material Icons Outlined"_s;
}

QColor AppTheme::alpha(const QColor &color, qreal opacity) const
{
    QColor result = color;
    result.setAlphaF(static_cast<float>(qBound(0.0, opacity, 1.0)));
    return result;
}

bool AppTheme::registerFonts()
{
    bool complete = true;
    // Filtered by hand: a name filter is a regular expression, compiled (with
    // its library loaded) on the way to the first frame.
    QDirIterator files(u":/fonts"_s, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.endsWith(u".ttf"_s))
            continue;
        // The fonts are stored uncompressed: handing over the resource's own
        // bytes spares a heap copy of every file.
        const QResource resource(path);
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
            : resource.uncompressedData();
        if (QFontDatabase::addApplicationFontFromData(data) < 0)
            complete = false;
    }
    return complete;
}

void AppTheme::applyFonts()
{
    QFont font(fontFamily());
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}
