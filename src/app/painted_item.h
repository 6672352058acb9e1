#pragma once

#include <QQmlEngine>
#include <QQuickPaintedItem>

// A painted item that paints only while it can be seen. The scene graph
// updates the paint nodes of hidden items too, so an item hidden until its
// state comes (the busy ring, the turning rings) would be painted on the way
// to the first frame for nothing; it is painted when it is shown instead.
class PaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit PaintedItem(QQuickItem *parent = nullptr);

protected:
    // Stores a new value of a property that the picture shows and asks for a
    // repaint; false when the property already held that value.
    template <typename T>
    bool repaintWith(T &property, const T &value)
    {
        if (property == value)
            return false;
        property = value;
        update();
        return true;
    }

    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool m_paintWhenShown = false;
};
