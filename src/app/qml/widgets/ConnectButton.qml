import QtQuick
import QtQuick.Controls.Material.impl
import Korvi

// The large round connect button. It floats gently, changes its look when
// connected, and shows progress instead of its face while busy.
Item {
    id: button

    property bool connected: false
    property bool busy: false
    // What a press does and the state it is in, for assistive technology.
    property string actionText: qsTr("Connect")
    property string stateText
    signal pressed()

    function activate() {
        if (!busy)
            pressed()
    }

    readonly property real floatFactor: connected ? -6 : -3
    property real floatValue
    readonly property bool animating: Window.window !== null
        && Window.visibility !== Window.Minimized && Window.visibility !== Window.Hidden

    width: 168
    height: 168

    activeFocusOnTab: true
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: activate()
    Accessible.role: Accessible.Button
    Accessible.name: actionText
    Accessible.description: stateText
    Accessible.focusable: true
    Accessible.onPressAction: activate()

    SequentialAnimation on floatValue {
        running: button.animating
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 2500 }
        NumberAnimation { from: 1; to: 0; duration: 2500 }
    }

    Item {
        id: body
        width: 168
        height: 168
        transform: Translate { y: button.floatFactor * button.floatValue }

        // Connected: two glows; idle: one drop shadow. They cross-fade.
        BoxShadow {
            anchors.fill: circle
            cornerRadius: circle.radius
            blurRadius: 28
            spreadRadius: 2
            color: AppTheme.alpha(AppTheme.accent, 0.55)
            opacity: button.connected ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
        }
        BoxShadow {
            anchors.fill: circle
            cornerRadius: circle.radius
            blurRadius: 40
            spreadRadius: -4
            color: AppTheme.alpha(AppTheme.accentGreen, 0.35)
            opacity: button.connected ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
        }
        BoxShadow {
            anchors.fill: circle
            cornerRadius: circle.radius
            blurRadius: 16
            offsetY: 8
            color: AppTheme.alpha("black", 0.45)
            opacity: button.connected ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
        }

        GradientDisc {
            id: fill
            anchors.fill: parent

            property color tint: button.connected ? AppTheme.alpha(AppTheme.accent, 0.35) : AppTheme.surface
            Behavior on tint { ColorAnimation { duration: 350; easing.type: Easing.InOutQuad } }

            centreColor: Qt.tint(AppTheme.surface, tint)
            rimColor: AppTheme.surface
        }

        Rectangle {
            id: circle
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: button.connected ? 2.4 : 1.5
            border.color: button.connected ? AppTheme.alpha(AppTheme.accentGreen, 0.85) : AppTheme.alpha(AppTheme.accent, 0.35)
            Behavior on border.width { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
            Behavior on border.color { ColorAnimation { duration: 350; easing.type: Easing.InOutQuad } }
        }

        // The two faces; the one that leaves fades and shrinks while the
        // other fades in and grows.
        Item {
            id: shieldFace
            objectName: "shieldConnected"
            anchors.centerIn: parent
            width: 72
            height: 72
            visible: !button.busy
            opacity: button.connected ? 1 : 0
            scale: button.connected ? 1 : 0.6
            Behavior on opacity { NumberAnimation { duration: 250 } }
            Behavior on scale { NumberAnimation { duration: 250 } }

            MaterialIcon {
                anchors.centerIn: parent
                name: "shield"
                size: 72
                color: AppTheme.accent
            }
        }

        Column {
            id: powerFace
            objectName: "powerDisconnected"
            anchors.centerIn: parent
            spacing: 8
            visible: !button.busy
            opacity: button.connected ? 0 : 1
            scale: button.connected ? 0.6 : 1
            Behavior on opacity { NumberAnimation { duration: 250 } }
            Behavior on scale { NumberAnimation { duration: 250 } }

            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "power_settings_new"
                size: 52
                color: AppTheme.textMuted
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Connect")
                color: AppTheme.textMuted
                font.pixelSize: 14
                font.weight: Font.Bold
                font.letterSpacing: 0.5
            }
        }

        ProgressRing {
            objectName: "connectProgress"
            anchors.centerIn: parent
            width: 36
            height: 36
            visible: button.busy
            color: AppTheme.accent
            strokeWidth: 2.5
        }

        FocusRing {
            shown: button.activeFocus
            radius: width / 2
        }

        MouseArea {
            id: touch
            objectName: "connectTouch"
            anchors.fill: parent
            enabled: !button.busy
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: button.pressed()
        }

        Ripple {
            anchors.fill: parent
            clipRadius: width / 2
            pressed: touch.pressed
            anchor: body
            active: touch.pressed
            color: AppTheme.alpha(AppTheme.accent, 0.18)
        }
    }
}
