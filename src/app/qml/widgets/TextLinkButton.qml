import QtQuick
import QtQuick.Controls
import Korvi

// A text button: label only, tinted on hover.
AbstractButton {
    id: button

    property color color: AppTheme.textMuted

    hoverEnabled: true
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    padding: 10
    leftPadding: 14
    rightPadding: 14
    font.pixelSize: 14
    font.weight: Font.DemiBold

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: button.color
            opacity: button.pressed ? 0.16 : button.hovered ? 0.08 : 0
        }
        FocusRing { shown: button.visualFocus; radius: 15 }
    }
}
