import QtQuick
import QtQuick.Shapes
import Korvi

// The circular progress indicator: an arc that turns while it is shown.
Item {
    id: ring

    property color color: AppTheme.accent
    property real strokeWidth: 2.5

    implicitWidth: 36
    implicitHeight: 36

    Shape {
        id: arc
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.width / 2 - ring.strokeWidth / 2
                radiusY: ring.height / 2 - ring.strokeWidth / 2
                startAngle: 0
                sweepAngle: 270
            }
        }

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
