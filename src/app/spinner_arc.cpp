#include "spinner_arc.h"

#include <QPainter>
#include <QPen>

SpinnerArc::SpinnerArc(QQuickItem *parent)
    : PaintedItem(parent)
{ }

void SpinnerArc::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
    update();
}

void SpinnerArc::setStrokeWidth(qreal width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    Q_EMIT changed();
    update();
}

void SpinnerArc::paint(QPainter *painter)
{
    const qreal inset = m_strokeWidth / 2;
    const QRectF circle = boundingRect().adjusted(inset, inset, -inset, -inset);
    if (circle.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    // From three o'clock, clockwise (Qt counts counter-clockwise, in 1/16 degree).
    painter->drawArc(circle, 0, -270 * 16);
}
