/*
 * Paints one of four window-button glyphs as 1-pixel, round-capped strokes centred on the item;
 * setting the kind or the colour emits changed only when repaintWith reports a difference.
 */
#include "window_button_glyph.h"

#include <QPainter>
#include <QPen>

WindowButtonGlyph::WindowButtonGlyph(QQuickItem *parent)
    : PaintedItem(parent)
{
    setAntialiasing(true);
}

void WindowButtonGlyph::setKind(Kind kind)
{
    if (repaintWith(m_kind, kind))
        Q_EMIT changed();
}

void WindowButtonGlyph::setColor(const QColor &color)
{
    if (repaintWith(m_color, color))
        Q_EMIT changed();
}

void WindowButtonGlyph::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, 1);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);

    // Every shape is laid out around the centre, so a 10 by 10 box spans cx-5 to cx+5 whatever the
    // item's size.
    const qreal cx = width() / 2;
    const qreal cy = height() / 2;
    switch (m_kind) {
    case Kind::Minimize:
        painter->drawLine(QPointF(cx - 5, cy), QPointF(cx + 5, cy));
        break;
    case Kind::Maximize:
        painter->drawRect(QRectF(cx - 5, cy - 5, 10, 10));
        break;
    case Kind::Restore:
        // The front square is 8 wide, from cx-5.5 to cx+2.5, which leaves room for the back
        // frame's corner at cx+4.5.
        painter->drawRect(QRectF(cx - 5.5, cy - 2.5, 8, 8));
        // The window behind: the L moved up and right by 2 so it reads as a
        // second frame rather than lying on the square's own edges.
        painter->drawLine(QPointF(cx + 0.5, cy - 4.5), QPointF(cx + 4.5, cy - 4.5));
        painter->drawLine(QPointF(cx + 4.5, cy - 4.5), QPointF(cx + 4.5, cy - 0.5));
        break;
    case Kind::Close:
        painter->drawLine(QPointF(cx - 5, cy - 5), QPointF(cx + 5, cy + 5));
        painter->drawLine(QPointF(cx + 5, cy - 5), QPointF(cx - 5, cy + 5));
        break;
    }
}
