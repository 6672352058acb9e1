#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>

class QPainter;

// A blurred copy of a shape, drawn behind it: the glows and drop shadows of
// the views. The blur is worked out once per change of shape, colour or size
// into an image that every scene-graph backend draws as a plain texture, so a
// shadow that fades, moves with its shape or merely stays on screen costs no
// shader and no blur per frame. The shadow may reach beyond the item, by the
// blur and the shape's own spread. A blur radius r blurs like a Gaussian of
// sigma 0.57735 r + 0.5, the usual meaning of a shadow's blur radius.
class ShadowItem : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY changed)

public:
    explicit ShadowItem(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    qreal blurRadius() const { return m_blurRadius; }
    void setColor(const QColor &color);
    void setBlurRadius(qreal radius);

    // The shadow as drawn, in item coordinates times the pixel ratio (half
    // of it for a wide blur: the image's own ratio says which); its top left
    // corner sits at `origin` (item coordinates).
    QImage render(qreal devicePixelRatio, QPointF *origin) const;

Q_SIGNALS:
    void changed();

protected:
    // Fills the shape in opaque white; the painter is in item coordinates.
    virtual void paintShape(QPainter &painter) const = 0;
    // How far the shape reaches beyond the item on each side.
    virtual qreal shapeOverhang() const { return 0; }
    // Where the shadow is drawn relative to the shape.
    virtual QPointF shadowOffset() const { return {}; }
    // A property that changes the shape or its place has changed.
    void invalidate();

    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QColor m_color = Qt::black;
    qreal m_blurRadius = 0;
    bool m_stale = true;
};

// The shadow of a rounded rectangle (a circle when the radius is half the
// side) filling the item, grown by `spreadRadius` (shrunk when negative) and
// shifted by the offset.
class BoxShadow : public ShadowItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    Q_PROPERTY(qreal spreadRadius READ spreadRadius WRITE setSpreadRadius NOTIFY changed)
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)

public:
    using ShadowItem::ShadowItem;

    qreal cornerRadius() const { return m_cornerRadius; }
    qreal spreadRadius() const { return m_spreadRadius; }
    qreal offsetX() const { return m_offset.x(); }
    qreal offsetY() const { return m_offset.y(); }
    void setCornerRadius(qreal radius);
    void setSpreadRadius(qreal spread);
    void setOffsetX(qreal x);
    void setOffsetY(qreal y);

protected:
    void paintShape(QPainter &painter) const override;
    qreal shapeOverhang() const override { return qMax<qreal>(0, m_spreadRadius); }
    QPointF shadowOffset() const override { return m_offset; }

private:
    qreal m_cornerRadius = 0;
    qreal m_spreadRadius = 0;
    QPointF m_offset;
};

// The glow of one line of text laid out like a Text item with the same text
// and font: from the item's top left corner, baseline at the font's ascent.
class TextGlow : public ShadowItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)

public:
    using ShadowItem::ShadowItem;

    QString text() const { return m_text; }
    QFont font() const { return m_font; }
    void setText(const QString &text);
    void setFont(const QFont &font);

protected:
    void paintShape(QPainter &painter) const override;
    // Glyphs may stand out of their advance a little.
    qreal shapeOverhang() const override { return m_font.pixelSize() > 0 ? m_font.pixelSize() / 4.0 : 8; }

private:
    QString m_text;
    QFont m_font;
};
