/*
 * While the item is hidden, a paint-node update keeps the old node and marks a paint as pending;
 * becoming visible again clears the mark and requests that paint.
 */
#include "painted_item.h"

PaintedItem::PaintedItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{ }

QSGNode *PaintedItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *data)
{
    if (!isVisible()) {
        m_paintWhenShown = true;
        return old;
    }
    return QQuickPaintedItem::updatePaintNode(old, data);
}

void PaintedItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue && m_paintWhenShown) {
        m_paintWhenShown = false;
        update();
    }
}
