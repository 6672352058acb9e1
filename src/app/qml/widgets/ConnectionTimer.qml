import QtQuick
import Korvi

// The elapsed connection time, bright and glowing while connected.
Item {
    id: timer

    property real elapsed: 0
    property bool connected: false
    readonly property string text: ConnectionTimerText.text(elapsed)

    implicitWidth: digits.implicitWidth
    implicitHeight: digits.implicitHeight

    TextGlow {
        anchors.fill: digits
        text: digits.text
        font: digits.font
        blurRadius: 20
        color: AppTheme.accent
        opacity: timer.connected ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }

    Text {
        id: digits
        objectName: "timerText"
        text: timer.text
        font.family: AppTheme.monoFamily
        font.pixelSize: 44
        font.weight: Font.ExtraLight
        font.letterSpacing: 6
        color: timer.connected ? AppTheme.textPrimary : AppTheme.alpha(AppTheme.textMuted, 0.5)
        Behavior on color { ColorAnimation { duration: 300 } }
    }
}
