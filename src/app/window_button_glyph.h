/*
 * Declares a painted item usable from QML whose kind and colour properties share one changed
 * signal and choose what paint() strokes; it starts as the minimise glyph with an unset colour.
 */
#pragma once

#include "painted_item.h"

#include <QColor>
#include <QQmlEngine>

// The stroked glyph of one of the title bar's window buttons.
class WindowButtonGlyph : public PaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    enum class Kind { Minimize, Maximize, Restore, Close };
    Q_ENUM(Kind)

    explicit WindowButtonGlyph(QQuickItem *parent = nullptr);

    Kind kind() const { return m_kind; }
    QColor color() const { return m_color; }
    void setKind(Kind kind);
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();

private:
    Kind m_kind = Kind::Minimize;
    QColor m_color;
};
