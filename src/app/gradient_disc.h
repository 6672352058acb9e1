#pragma once

#include "painted_item.h"

#include <QColor>
#include <QQmlEngine>

// A circle filling the item, shaded from `centreColor` in the middle to
// `rimColor` at the edge. Painted with the raster painter: smooth edges on
// every scene graph backend without a multisampled layer.
class GradientDisc : public PaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor centreColor READ centreColor WRITE setCentreColor NOTIFY changed)
    Q_PROPERTY(QColor rimColor READ rimColor WRITE setRimColor NOTIFY changed)

public:
    explicit GradientDisc(QQuickItem *parent = nullptr);

    QColor centreColor() const { return m_centreColor; }
    QColor rimColor() const { return m_rimColor; }
    void setCentreColor(const QColor &color);
    void setRimColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();

private:
    QColor m_centreColor;
    QColor m_rimColor;
};
