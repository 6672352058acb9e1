/*
 * Paints the busy indicator's arc with QPainter; each setter emits changed only when repaintWith
 * reports a new value.
 */
#include "spinner_arc.h"

#include <QPainter>
#include <QPen>

SpinnerArc::SpinnerArc(QQuickItem *parent)
    : PaintedItem(parent)
{ }

void SpinnerArc::setColor(const QColor &color)
{
    if (repaintWith(m_color, color))
        Q_EMIT changed();
}

void SpinnerArc::setStrokeWidth(qreal width)
{
    if (repaintWith(m_strokeWidth, width))
        Q_EMIT changed();
}

void SpinnerArc::paint(QPainter *painter)
{
    // The circle is inset by half the stroke because a pen is centred on its path; a 2.5 stroke in
    // a 24-pixel item draws a 21.5-pixel circle.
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
