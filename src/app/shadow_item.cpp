/*
 * Renders soft shadows and glows on the CPU. A subclass paints its shape in white into an alpha
 * mask, three box blurs approximate a Gaussian over that mask, and the result is tinted with the
 * item's colour into a premultiplied image that is uploaded as a scene-graph texture. Setters and
 * size changes only mark the image stale and schedule an update. updatePaintNode rebuilds the
 * image only while the item is visible. BoxShadow and TextGlow supply the shape, its overhang and,
 * for BoxShadow, its offset.
 */
#include "shadow_item.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <array>
#include <cmath>
#include <vector>

namespace {

qreal blurSigma(qreal blurRadius)
{
    // Example: a blur radius of 10 gives sigma 10 × 0.57735 + 0.5 ≈ 6.27, while a zero or negative
    // radius gives no blur.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

// From this sigma (in device pixels) on, the blur is computed at half the
// resolution and stretched with filtering: a Gaussian that wide has nothing
// finer than two pixels, and it costs a quarter of the work and memory.
constexpr qreal kHalfResolutionSigma = 8;

// The widths of three box blurs whose sum comes closest to a Gaussian of the
// given sigma.
std::array<int, 3> boxWidths(qreal sigma)
{
    constexpr int passes = 3;
    // This is the width whose three passes alone would match the Gaussian's variance, since a box
    // of width w has variance (w² − 1) / 12.
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // Box widths must be odd so that each pass centres on its pixel; lower is rounded down to odd
    // and upper is the next odd width.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double lowerCount =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    // m passes use lower and the rest use upper. Example: sigma 2 gives ideal ≈ 4.12, lower 3,
    // upper 5, lowerCount 1.5 and m 2, so the widths are {3, 3, 5}.
    const int m = static_cast<int>(std::lround(lowerCount));
    std::array<int, 3> widths{};
    for (int i = 0; i < passes; ++i)
        widths[i] = i < m ? lower : upper;
    return widths;
}

// One box blur along a line of `count` values `stride` apart, zero outside.
void boxLine(uchar *line, int count, int stride, int radius, std::vector<uchar> &scratch)
{
    // The line is copied first because the running sum must read the original values while the
    // results overwrite them in place.
    scratch.resize(count);
    for (int i = 0; i < count; ++i)
        scratch[i] = line[i * stride];
    const int width = 2 * radius + 1;
    int sum = 0;
    // Primes the window for the first output with values 0 to radius; the positions before 0 count
    // as zero.
    for (int i = 0; i <= radius && i < count; ++i)
        sum += scratch[i];
    for (int i = 0; i < count; ++i) {
        // Rounded to nearest. With radius 1 (width 3) and a sum of 400, the output is (400 + 1) /
        // 3 = 133.
        line[i * stride] = static_cast<uchar>((sum + width / 2) / width);
        // After writing i, the window slides one step: the value at i + radius + 1 comes in and
        // the one at i − radius goes out, each bounds-checked against the zero border.
        const int entering = i + radius + 1;
        const int leaving = i - radius;
        if (entering < count)
            sum += scratch[entering];
        if (leaving >= 0)
            sum -= scratch[leaving];
    }
}

void blurAlphaMask(std::vector<uchar> &mask, int width, int height, qreal sigma)
{
    if (sigma <= 0)
        return;
    std::vector<uchar> scratch;
    for (const int box : boxWidths(sigma)) {
        const int radius = (box - 1) / 2;
        // A width of 1 (radius 0) would leave the mask unchanged, so that pass is skipped.
        if (radius <= 0)
            continue;
        // Each pass blurs rows, then columns; a box blur is separable, so the two 1-D passes make
        // a 2-D box.
        for (int y = 0; y < height; ++y)
            boxLine(mask.data() + y * width, width, 1, radius, scratch);
        for (int x = 0; x < width; ++x)
            boxLine(mask.data() + x, height, width, radius, scratch);
    }
}

} // namespace

ShadowItem::ShadowItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void ShadowItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    invalidate();
}

void ShadowItem::setBlurRadius(qreal radius)
{
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    invalidate();
}

void ShadowItem::invalidate()
{
    m_stale = true;
    Q_EMIT changed();
    update();
}

void ShadowItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a size change needs a new image, because moving the item moves its node with it.
    if (newGeometry.size() != oldGeometry.size()) {
        m_stale = true;
        update();
    }
}

QImage ShadowItem::render(qreal devicePixelRatio, QPointF *origin) const
{
    // Three sigma plus the shape's overhang holds nearly all of the blurred coverage. Example:
    // sigma 6.27 with no overhang gives a margin of ceil(18.8) = 19.
    const qreal margin = std::ceil(3 * blurSigma(m_blurRadius) + shapeOverhang());
    const QPointF topLeft = QPointF(-margin, -margin) + shadowOffset();
    const qreal scale =
        blurSigma(m_blurRadius) * devicePixelRatio >= kHalfResolutionSigma ? devicePixelRatio / 2 : devicePixelRatio;
    const int width = qCeil((this->width() + 2 * margin) * scale);
    const int height = qCeil((this->height() + 2 * margin) * scale);
    if (origin)
        *origin = topLeft;
    // An empty image makes updatePaintNode delete its node, so nothing is drawn.
    if (width <= 0 || height <= 0 || m_color.alpha() == 0)
        return {};

    QImage shape(width, height, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        // The margin shifts painting inward, so a shape that reaches beyond the item by up to its
        // overhang still lands inside the image.
        painter.translate(margin, margin);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        paintShape(painter);
    }

    std::vector<uchar> mask(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(shape.constScanLine(y), width, mask.data() + std::size_t(y) * width);
    // Sigma is converted to image pixels by the same scale the shape was painted at.
    blurAlphaMask(mask, width, height, blurSigma(m_blurRadius) * scale);

    // One colour at the mask's coverage, premultiplied.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const QRgb colour = m_color.rgba();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const uchar *coverage = mask.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            // Coverage scales the colour's own alpha: a colour alpha of 128 at coverage 255 gives
            // 128, and at coverage 51 gives 25.
            const int alpha = qAlpha(colour) * coverage[x] / 255;
            row[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
        }
    }
    // The image carries its own ratio, so its device-independent size is back in item units for
    // the node's rect.
    image.setDevicePixelRatio(scale);
    return image;
}

void ShadowItem::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // updatePaintNode skips hidden items without clearing the stale flag, so a shadow that went
    // stale while hidden needs this update to render once shown.
    if (change == ItemVisibleHasChanged && data.boolValue && m_stale)
        update();
}

QSGNode *ShadowItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    // The scene graph updates hidden items too: a glow that waits for its
    // state (most of them, at start) is blurred when it is first shown.
    if (!isVisible() || (!m_stale && node))
        return node;
    // Once cleared, later frames reuse the node until a setter or a resize marks the image stale
    // again.
    m_stale = false;

    QPointF origin;
    const QImage image = render(window()->effectiveDevicePixelRatio(), &origin);
    if (image.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node takes ownership of the textures it is given.
        node->setOwnsTexture(true);
        // Linear filtering stretches a half-resolution image smoothly.
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(window()->createTextureFromImage(image));
    // origin is the negative margin plus the shadow offset, so the blur extends past the item on
    // every side.
    node->setRect(QRectF(origin, image.deviceIndependentSize()));
    return node;
}

void BoxShadow::setCornerRadius(qreal radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    invalidate();
}

void BoxShadow::setSpreadRadius(qreal spread)
{
    if (spread == m_spreadRadius)
        return;
    m_spreadRadius = spread;
    invalidate();
}

void BoxShadow::setOffsetX(qreal x)
{
    if (x == m_offset.x())
        return;
    m_offset.setX(x);
    invalidate();
}

void BoxShadow::setOffsetY(qreal y)
{
    if (y == m_offset.y())
        return;
    m_offset.setY(y);
    invalidate();
}

void BoxShadow::paintShape(QPainter &painter) const
{
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(-m_spreadRadius, -m_spreadRadius, m_spreadRadius,
                                                                m_spreadRadius);
    if (box.isEmpty())
        return;
    // The corner grows with the spread so the outline stays parallel, and a negative total is
    // clamped. Example: corner 8 with spread −10 gives radius 0.
    const qreal radius = qMax<qreal>(0, m_cornerRadius + m_spreadRadius);
    painter.drawRoundedRect(box, radius, radius);
}

void TextGlow::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidate();
}

void TextGlow::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    invalidate();
}

void TextGlow::paintShape(QPainter &painter) const
{
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    // Text is drawn with the pen, not the brush, so white replaces the NoPen that render set.
    painter.drawText(QPointF(0, QFontMetricsF(m_font).ascent()), m_text);
}
