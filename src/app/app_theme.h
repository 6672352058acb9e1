#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The one look of the application: the named palette every view takes its
// colours from, and the font families. Fonts are bundled, so the theme also
// registers them with the font database before the first view is built.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentGreen READ accentGreen CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor errorLight READ errorLight CONSTANT)
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor panelBlue READ panelBlue CONSTANT)
    Q_PROPERTY(QColor glowBlue READ glowBlue CONSTANT)
    Q_PROPERTY(QColor closeHoverRed READ closeHoverRed CONSTANT)
    Q_PROPERTY(QColor red400 READ red400 CONSTANT)
    Q_PROPERTY(QColor red800 READ red800 CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(QString outlinedIconFamily READ outlinedIconFamily CONSTANT)

public:
    using QObject::QObject;

    static QColor background() { return QColor::fromRgba(0xFF0A0E1A); }
    static QColor surface() { return QColor::fromRgba(0xFF12182B); }
    static QColor accent() { return QColor::fromRgba(0xFF00F5D4); }
    static QColor accentGreen() { return QColor::fromRgba(0xFF39FF14); }
    static QColor error() { return QColor::fromRgba(0xFFFF5252); }
    static QColor errorLight() { return QColor::fromRgba(0xFFFF7474); }
    static QColor textPrimary() { return QColor::fromRgba(0xFFE8F4FC); }
    static QColor textMuted() { return QColor::fromRgba(0xFF8BA4C7); }
    static QColor panelBlue() { return QColor::fromRgba(0xFF0F1B3E); }
    static QColor glowBlue() { return QColor::fromRgba(0xFF0D1B3E); }
    static QColor closeHoverRed() { return QColor::fromRgba(0xFFC42B1C); }
    // The toolkit's standard red, shades 400 and 800.
    static QColor red400() { return QColor::fromRgba(0xFFEF5350); }
    static QColor red800() { return QColor::fromRgba(0xFFC62828); }

    // The application font's family; qtquickcontrols2.conf names it too, for
    // the controls.
    static QString fontFamily();
    static QString monoFamily();
    static QString iconFamily();
    static QString outlinedIconFamily();

    // The colour at the given opacity (0 to 1).
    Q_INVOKABLE QColor alpha(const QColor &color, qreal opacity) const;

    // Registers the bundled font files; false when one could not be loaded.
    // The font database is thread-safe: this may run on a worker while the
    // engine is being made.
    static bool registerFonts();
    // Makes "Outfit" the application font (on the UI thread).
    static void applyFonts();
    static bool installFonts()
    {
        const bool registered = registerFonts();
        applyFonts();
        return registered;
    }
};
