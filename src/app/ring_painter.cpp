/*
 * Paints a dashed circle through RingPainter and turns it through RingCanvas. Each property setter
 * copies the current painter, changes one field and hands the copy to replacePainter, which emits
 * changed and requests a repaint when the painter reports one is due. The angle is either painted
 * or applied as item rotation, depending on the graphics API.
 */
#include "ring_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QQuickWindow>

#include <cmath>

namespace {
// The ring geometry is defined with these rounded constants, not full-precision pi.
constexpr double kPi = 3.14159;
constexpr double kTwoPi = 6.28318;

double toDegrees(double radians)
{
    return radians * 180.0 / kPi;
}
} // namespace

// Counts the whole periods of dash plus gap that fit on the circumference; for radius 50, dash 10
// and gap 5 that is floor(314.159 / 15) = 20.
int RingPainter::dashCount(qreal radius) const
{
    const double circumference = kTwoPi * radius;
    const double period = gapLength + dashLength;
    // Written as negations so that a NaN length or radius also yields no dashes.
    if (!(period > 0) || !(circumference > 0))
        return 0;
    return static_cast<int>(std::floor(circumference / period));
}

void RingPainter::paint(QPainter &canvas, const QSizeF &size) const
{
    // The radius comes from the width alone, and the circle is centred in the given size.
    const double r = size.width() / 2;
    const int n = dashCount(r);
    if (n <= 0)
        return;

    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);

    const QPointF centre(size.width() / 2, size.height() / 2);
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    const double p = kTwoPi * r;
    const double sweep = dashLength / p * 2 * kPi;
    // This reduces to 2π / n, so the n dashes are spaced evenly: with 20 dashes, each starts 0.314
    // rad after the last and covers 0.2 rad.
    const double step = ((p / n) - dashLength) / p * 2 * kPi + sweep;

    QPainterPath dashes;
    for (int i = 0; i < n; ++i) {
        // Qt counts angles counter-clockwise; the ring's angles grow clockwise.
        const double start = -toDegrees(i * step);
        dashes.arcMoveTo(circle, start);
        dashes.arcTo(circle, start, -toDegrees(sweep));
    }
    canvas.drawPath(dashes);
}

bool RingPainter::shouldRepaint(const RingPainter &oldPainter) const
{
    // NaN compares unequal to itself, so a width that is not a number repaints.
    return oldPainter.color != color || !(oldPainter.strokeWidth == strokeWidth);
}

RingCanvas::RingCanvas(QQuickItem *parent)
    : PaintedItem(parent)
{
    setAntialiasing(true);
}

void RingCanvas::setColor(const QColor &color)
{
    RingPainter next = m_painter;
    next.color = color;
    replacePainter(next);
}

void RingCanvas::setStrokeWidth(qreal width)
{
    RingPainter next = m_painter;
    next.strokeWidth = width;
    replacePainter(next);
}

void RingCanvas::setDashLength(qreal length)
{
    RingPainter next = m_painter;
    next.dashLength = length;
    replacePainter(next);
}

void RingCanvas::setGapLength(qreal length)
{
    RingPainter next = m_painter;
    next.gapLength = length;
    replacePainter(next);
}

void RingCanvas::replacePainter(const RingPainter &painter)
{
    const bool repaint = painter.shouldRepaint(m_painter);
    m_painter = painter;
    Q_EMIT changed();
    if (repaint)
        update();
}

bool RingCanvas::paintsTurn()
{
    return QQuickWindow::graphicsApi() == QSGRendererInterface::Software;
}

void RingCanvas::setAngle(qreal angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    applyAngle();
    Q_EMIT angleChanged();
}

void RingCanvas::applyAngle()
{
    if (paintsTurn())
        update();
    else
        setRotation(m_angle);
}

void RingCanvas::itemChange(ItemChange change, const ItemChangeData &value)
{
    PaintedItem::itemChange(change, value);
    // Re-applies the angle once the item is in a window, by repaint or by rotation as the backend
    // requires.
    if (change == ItemSceneChange && value.window)
        applyAngle();
}

void RingCanvas::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Rotates about the centre, only when the turn is painted and the angle is non-zero.
    if (paintsTurn() && m_angle != 0) {
        const QPointF centre(width() / 2, height() / 2);
        painter->translate(centre);
        painter->rotate(m_angle);
        painter->translate(-centre);
    }
    m_painter.paint(*painter, size());
}
