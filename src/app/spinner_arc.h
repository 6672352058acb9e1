#pragma once

#include "painted_item.h"

#include <QColor>
#include <QQmlEngine>

// Three quarters of a circle with round ends, the turning part of the busy
// indicator. Painted with the raster painter, so it is smooth on every scene
// graph backend without a multisampled layer.
class SpinnerArc : public PaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)

public:
    explicit SpinnerArc(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    qreal strokeWidth() const { return m_strokeWidth; }
    void setColor(const QColor &color);
    void setStrokeWidth(qreal width);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();

private:
    QColor m_color;
    qreal m_strokeWidth = 2.5;
};
