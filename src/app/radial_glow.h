#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>

// A radial gradient filling the item, from `innerColor` at the centre to
// `outerColor` at `radius` and beyond. It is drawn once per change into a
// small image, a quarter of the item's size, that the scene graph stretches:
// a gradient this smooth looks the same, and the whole area is one texture
// that costs nothing to keep on screen, with any backend.
class RadialGlow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal centerX READ centerX WRITE setCenterX NOTIFY changed)
    Q_PROPERTY(qreal centerY READ centerY WRITE setCenterY NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor innerColor READ innerColor WRITE setInnerColor NOTIFY changed)
    Q_PROPERTY(QColor outerColor READ outerColor WRITE setOuterColor NOTIFY changed)

public:
    explicit RadialGlow(QQuickItem *parent = nullptr);

    qreal centerX() const { return m_center.x(); }
    qreal centerY() const { return m_center.y(); }
    qreal radius() const { return m_radius; }
    QColor innerColor() const { return m_innerColor; }
    QColor outerColor() const { return m_outerColor; }
    void setCenterX(qreal x);
    void setCenterY(qreal y);
    void setRadius(qreal radius);
    void setInnerColor(const QColor &color);
    void setOuterColor(const QColor &color);

    // The image the item is drawn from; it is stretched over the item.
    QImage render() const;

Q_SIGNALS:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void invalidate();

    QPointF m_center;
    qreal m_radius = 0;
    QColor m_innerColor = Qt::white;
    QColor m_outerColor = Qt::black;
    bool m_stale = true;
};
