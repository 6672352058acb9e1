/*
 * Paints a radially shaded disc for QML; each colour setter emits changed only when repaintWith
 * reports that the stored colour changed.
 */
#include "gradient_disc.h"

#include <QPainter>
#include <QRadialGradient>

GradientDisc::GradientDisc(QQuickItem *parent)
    : PaintedItem(parent)
{ }

void GradientDisc::setCentreColor(const QColor &color)
{
    if (repaintWith(m_centreColor, color))
        Q_EMIT changed();
}

void GradientDisc::setRimColor(const QColor &color)
{
    if (repaintWith(m_rimColor, color))
        Q_EMIT changed();
}

void GradientDisc::paint(QPainter *painter)
{
    const QRectF circle = boundingRect();
    if (circle.isEmpty())
        return;
    // The radius is half the shorter side: in a 200x100 item the rim colour is reached 50 pixels
    // from the centre, while the ellipse still spans the whole rectangle.
    QRadialGradient gradient(circle.center(), qMin(circle.width(), circle.height()) / 2);
    gradient.setColorAt(0, m_centreColor);
    gradient.setColorAt(1, m_rimColor);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(circle);
}
