import QtQuick
import Korvi

// The capsule that says whether the machine is protected.
Item {
    id: pill

    property bool connected: false
    property string label

    readonly property color stateColor: connected ? AppTheme.accentGreen : AppTheme.textMuted

    implicitWidth: capsule.width
    implicitHeight: capsule.height

    BoxShadow {
        anchors.fill: capsule
        cornerRadius: capsule.radius
        blurRadius: 14
        color: AppTheme.alpha(AppTheme.accent, 0.25)
        opacity: pill.connected ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 400 } }
    }

    Rectangle {
        id: capsule
        width: row.implicitWidth + 40
        height: row.implicitHeight + 20
        radius: 24
        color: AppTheme.surface
        border.width: 1
        border.color: pill.connected ? AppTheme.alpha(AppTheme.accent, 0.55) : AppTheme.alpha(AppTheme.textMuted, 0.25)
        Behavior on border.color { ColorAnimation { duration: 400 } }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10

            Item {
                width: 8
                height: 8
                anchors.verticalCenter: parent.verticalCenter

                BoxShadow {
                    anchors.fill: dot
                    visible: pill.connected
                    cornerRadius: dot.radius
                    blurRadius: 6
                    color: AppTheme.alpha(pill.stateColor, 0.8)
                }
                Rectangle {
                    id: dot
                    anchors.fill: parent
                    radius: 4
                    color: pill.stateColor
                }
            }

            Text {
                objectName: "pillLabel"
                text: pill.label
                color: pill.stateColor
                font.pixelSize: 14
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
            }
        }
    }
}
