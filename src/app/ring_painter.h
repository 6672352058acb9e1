#pragma once

#include "painted_item.h"

#include <QColor>
#include <QQmlEngine>
#include <QSizeF>

class QPainter;

// One dashed circle of the orbital rings around the connect button.
class RingPainter
{
public:
    QColor color;
    qreal strokeWidth = 1;
    qreal dashLength = 0;
    qreal gapLength = 0;

    // Dashes spread evenly over a circle of the given radius; 0 when not even
    // one dash and one gap fit.
    int dashCount(qreal radius) const;
    void paint(QPainter &canvas, const QSizeF &size) const;
    bool shouldRepaint(const RingPainter &oldPainter) const;
};

// The QML item that hosts a RingPainter and turns it by `angle` (degrees,
// clockwise). With a GPU the item itself is rotated, so a turn never
// repaints it. The software scene graph would resample the whole rotated
// picture every frame, over a square half as large again; there the dashes
// are painted at their angle instead, which touches far fewer pixels.
class RingCanvas : public PaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY angleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(qreal dashLength READ dashLength WRITE setDashLength NOTIFY changed)
    Q_PROPERTY(qreal gapLength READ gapLength WRITE setGapLength NOTIFY changed)

public:
    explicit RingCanvas(QQuickItem *parent = nullptr);

    qreal angle() const { return m_angle; }
    void setAngle(qreal angle);
    QColor color() const { return m_painter.color; }
    qreal strokeWidth() const { return m_painter.strokeWidth; }
    qreal dashLength() const { return m_painter.dashLength; }
    qreal gapLength() const { return m_painter.gapLength; }
    void setColor(const QColor &color);
    void setStrokeWidth(qreal width);
    void setDashLength(qreal length);
    void setGapLength(qreal length);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void angleChanged();
    void changed();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void replacePainter(const RingPainter &painter);
    // Whether the turn is painted rather than applied to the item.
    static bool paintsTurn();
    void applyAngle();

    RingPainter m_painter;
    qreal m_angle = 0;
};
