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
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool m_paintWhenShown = false;
};
