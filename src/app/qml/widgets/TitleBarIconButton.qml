import QtQuick
import QtQuick.Controls
import Korvi

// A small square button of the title bar: an icon, or the account initial.
Item {
    id: button

    property string icon
    property bool outlined: false
    property real iconSize: 20
    property string initial
    property string tooltip
    property real borderOpacity: 0.15
    signal clicked()

    width: 60
    height: 48

    activeFocusOnTab: true
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: button.clicked()
    Accessible.name: button.tooltip

    Rectangle {
        id: square
        x: 10
        y: 4
        width: 40
        height: 40
        radius: 12
        color: hover.containsMouse ? AppTheme.alpha(AppTheme.accent, 0.12) : AppTheme.alpha(AppTheme.panelBlue, 0.4)
        border.width: 1
        border.color: AppTheme.alpha(AppTheme.accent, button.borderOpacity)

        MaterialIcon {
            anchors.centerIn: parent
            visible: button.initial === ""
            name: button.icon
            outlined: button.outlined
            size: button.iconSize
            color: AppTheme.textPrimary
        }
        Text {
            objectName: "accountInitial"
            anchors.centerIn: parent
            visible: button.initial !== ""
            text: button.initial
            color: AppTheme.accent
            font.pixelSize: 16
            font.weight: Font.ExtraBold
        }

        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }

        FocusRing { shown: button.activeFocus; radius: 15 }

        ToolTip.visible: hover.containsMouse && button.tooltip !== ""
        ToolTip.text: button.tooltip
        ToolTip.delay: 500
    }
}
