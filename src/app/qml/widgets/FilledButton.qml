import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import Korvi

// The theme's filled button: accent fill, dark foreground, rounded corners.
AbstractButton {
    id: button

    property color fill: AppTheme.accent
    property color foreground: AppTheme.background
    property real radius: 12
    property string iconName
    property real iconSize: 18
    property bool busy: false

    leftPadding: 28
    rightPadding: 28
    topPadding: 14
    bottomPadding: 14
    font.pixelSize: 14
    font.weight: Font.DemiBold
    hoverEnabled: true
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // The row is reached by id for the implicit size, so this content is
    // built at once; the template has none of its own that would be built
    // beside it.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: content.implicitWidth
        implicitHeight: Math.max(content.implicitHeight, button.busy ? 22 : 0)

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            visible: !button.busy

            MaterialIcon {
                visible: button.iconName !== ""
                name: button.iconName
                size: button.iconSize
                color: button.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: button.text
                font: button.font
                color: button.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        ProgressRing {
            anchors.centerIn: parent
            visible: button.busy
            width: 22
            height: 22
            color: button.foreground
            strokeWidth: 2.5
        }
    }

    background: Rectangle {
        implicitHeight: 44
        radius: button.radius
        color: button.fill
        opacity: button.enabled || button.busy ? 1 : 0.5

        FocusRing { shown: button.visualFocus; radius: button.radius + 3 }

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.foreground
            opacity: button.pressed ? 0.12 : button.hovered ? 0.06 : 0
        }

        Ripple {
            anchors.fill: parent
            clipRadius: button.radius
            pressed: button.pressed
            anchor: button
            active: button.down || button.visualFocus
            color: AppTheme.alpha(button.foreground, 0.18)
        }
    }
}
