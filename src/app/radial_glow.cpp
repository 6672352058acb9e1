/*
 * Draws the gradient into an image a quarter of the item's size and hands it to the scene graph as
 * one stretched texture. Property setters and size changes set the stale flag and request an
 * update. updatePaintNode renders again only when the flag is set or no node exists yet, and
 * otherwise returns the existing node.
 */
#include "radial_glow.h"

#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QSGTexture>

namespace {
// Pixels of the item per pixel of the image.
constexpr qreal kScale = 4;
} // namespace

RadialGlow::RadialGlow(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void RadialGlow::invalidate()
{
    m_stale = true;
    Q_EMIT changed();
    update();
}

void RadialGlow::setCenterX(qreal x)
{
    if (x == m_center.x())
        return;
    m_center.setX(x);
    invalidate();
}

void RadialGlow::setCenterY(qreal y)
{
    if (y == m_center.y())
        return;
    m_center.setY(y);
    invalidate();
}

void RadialGlow::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    invalidate();
}

void RadialGlow::setInnerColor(const QColor &color)
{
    if (color == m_innerColor)
        return;
    m_innerColor = color;
    invalidate();
}

void RadialGlow::setOuterColor(const QColor &color)
{
    if (color == m_outerColor)
        return;
    m_outerColor = color;
    invalidate();
}

void RadialGlow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        // Only the size shapes the image; a move keeps it.
        m_stale = true;
        update();
    }
}

QImage RadialGlow::render() const
{
    // Rounding up keeps at least one pixel for any positive size: an item 201 by 100 gives a 51 by
    // 25 image.
    const int width = qCeil(this->width() / kScale);
    const int height = qCeil(this->height() / kScale);
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Source mode writes the gradient's colours and alpha as they are, instead of blending them
    // over the image's uninitialised pixels.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The scale lets the gradient stay in item coordinates, so the centre and radius need no
    // conversion.
    painter.scale(width / this->width(), height / this->height());
    QRadialGradient gradient(m_center, qMax<qreal>(m_radius, 1));
    gradient.setColorAt(0, m_innerColor);
    gradient.setColorAt(1, m_outerColor);
    painter.fillRect(QRectF(0, 0, this->width(), this->height()), gradient);
    return image;
}

QSGNode *RadialGlow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (!m_stale && node)
        return node;
    m_stale = false;

    const QImage image = render();
    // A zero-size item has no image, so its node is dropped.
    if (image.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        // Neighbouring pixels of the small image differ by a step of one
        // colour level at most, so stretching without filtering looks the
        // same and spares the software renderer a filtered scale per repaint.
        node->setFiltering(QSGTexture::Nearest);
    }
    node->setTexture(window()->createTextureFromImage(image));
    node->setRect(boundingRect());
    return node;
}
