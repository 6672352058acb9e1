import QtQuick
import Korvi

// The circular progress indicator: an arc that turns while it is shown.
Item {
    id: ring

    property color color: AppTheme.accent
    property real strokeWidth: 2.5

    implicitWidth: 36
    implicitHeight: 36

    SpinnerArc {
        id: arc
        anchors.fill: parent
        color: ring.color
        strokeWidth: ring.strokeWidth

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: ring.visible && Window.window !== null
                     && Window.visibility !== Window.Minimized && Window.visibility !== Window.Hidden
        }
    }
}
