import QtQuick
import Korvi

// Two dashed rings turning around the child; they fade in while active.
Item {
    id: rings

    property bool active: false
    default property alias child: slot.data
    property real value

    width: 240
    height: 240

    NumberAnimation on value {
        from: 0
        to: 1
        duration: 4000
        loops: Animation.Infinite
        // Turning rings that cannot be seen (faded out, or the window put
        // away) would only cost frames.
        running: ringLayer.opacity > 0 && Window.window !== null
                 && Window.visibility !== Window.Minimized && Window.visibility !== Window.Hidden
    }

    Item {
        id: ringLayer
        objectName: "ringLayer"
        anchors.fill: parent
        opacity: rings.active ? 1 : 0
        // Faded out, the rings are not painted at all (nor on the way to the
        // first frame, which is drawn disconnected).
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 600; easing.type: Easing.InOutQuad } }

        RingCanvas {
            objectName: "outerRing"
            anchors.centerIn: parent
            width: 230
            height: 230
            color: AppTheme.alpha(AppTheme.accent, 0.35)
            strokeWidth: 1.5
            dashLength: 20
            gapLength: 40
            angle: rings.value * 2 * 3.14159 * 180 / Math.PI
        }
        RingCanvas {
            objectName: "innerRing"
            anchors.centerIn: parent
            width: 195
            height: 195
            color: AppTheme.alpha(AppTheme.accentGreen, 0.5)
            strokeWidth: 1
            dashLength: 10
            gapLength: 25
            angle: -rings.value * 2 * 3.14159 * 1.5 * 180 / Math.PI
        }
    }

    Item {
        id: slot
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
