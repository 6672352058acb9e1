import QtQuick
import Korvi

// Thin invisible grips along the window's edges and at its corners: the
// frameless window has no border of its own to be resized by. They are there
// only while the window is in its normal state, not maximised.
Item {
    id: frame
    objectName: "resizeFrame"

    readonly property real edge: 5
    readonly property real corner: 10

    visible: WindowManager.resizable

    component Grip: MouseArea {
        property int edges
        onPressed: WindowManager.startResizing(edges)
    }

    Grip {
        objectName: "resizeLeft"
        edges: Qt.LeftEdge
        cursorShape: Qt.SizeHorCursor
        y: frame.corner
        width: frame.edge
        height: frame.height - 2 * frame.corner
    }
    Grip {
        objectName: "resizeRight"
        edges: Qt.RightEdge
        cursorShape: Qt.SizeHorCursor
        x: frame.width - width
        y: frame.corner
        width: frame.edge
        height: frame.height - 2 * frame.corner
    }
    Grip {
        objectName: "resizeTop"
        edges: Qt.TopEdge
        cursorShape: Qt.SizeVerCursor
        x: frame.corner
        width: frame.width - 2 * frame.corner
        height: frame.edge
    }
    Grip {
        objectName: "resizeBottom"
        edges: Qt.BottomEdge
        cursorShape: Qt.SizeVerCursor
        x: frame.corner
        y: frame.height - height
        width: frame.width - 2 * frame.corner
        height: frame.edge
    }
    Grip {
        objectName: "resizeTopLeft"
        edges: Qt.TopEdge | Qt.LeftEdge
        cursorShape: Qt.SizeFDiagCursor
        width: frame.corner
        height: frame.corner
    }
    Grip {
        objectName: "resizeBottomRight"
        edges: Qt.BottomEdge | Qt.RightEdge
        cursorShape: Qt.SizeFDiagCursor
        x: frame.width - width
        y: frame.height - height
        width: frame.corner
        height: frame.corner
    }
    Grip {
        objectName: "resizeTopRight"
        edges: Qt.TopEdge | Qt.RightEdge
        cursorShape: Qt.SizeBDiagCursor
        x: frame.width - width
        width: frame.corner
        height: frame.corner
    }
    Grip {
        objectName: "resizeBottomLeft"
        edges: Qt.BottomEdge | Qt.LeftEdge
        cursorShape: Qt.SizeBDiagCursor
        y: frame.height - height
        width: frame.corner
        height: frame.corner
    }
}
