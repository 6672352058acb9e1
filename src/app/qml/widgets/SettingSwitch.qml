import QtQuick
import QtQuick.Controls
import Korvi

// A setting that is on or off: its text beside a switch in the theme's
// colours. The whole row is the control, by pointer or by Space and Enter.
AbstractButton {
    id: control

    checkable: true
    hoverEnabled: true
    padding: 12
    leftPadding: 14
    rightPadding: 14
    font.pixelSize: 13
    font.weight: Font.DemiBold

    Accessible.name: text

    function press() {
        toggle()
        clicked()
    }

    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()

    // The label and the track are reached by id for the implicit size, so
    // this content is built at once; the template has none of its own that
    // would be built beside it.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: label.implicitWidth + 12 + track.width
        implicitHeight: Math.max(label.implicitHeight, track.height)

        Text {
            id: label
            anchors.left: parent.left
            anchors.right: track.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: AppTheme.textPrimary
            wrapMode: Text.Wrap
        }

        Rectangle {
            id: track
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 22
            radius: 11
            color: control.checked ? AppTheme.alpha(AppTheme.accent, 0.35) : AppTheme.alpha(AppTheme.textMuted, 0.2)
            border.width: 1
            border.color: control.checked ? AppTheme.accent : AppTheme.alpha(AppTheme.textMuted, 0.5)
            Behavior on color { ColorAnimation { duration: 150 } }

            Rectangle {
                width: 16
                height: 16
                radius: 8
                anchors.verticalCenter: parent.verticalCenter
                x: control.checked ? parent.width - width - 3 : 3
                color: control.checked ? AppTheme.accent : AppTheme.textMuted
                Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            }
        }
    }

    background: Rectangle {
        radius: 14
        color: AppTheme.alpha(AppTheme.background, control.hovered ? 0.7 : 0.5)
        border.width: 1
        border.color: AppTheme.alpha(AppTheme.accent, 0.15)
        FocusRing { shown: control.visualFocus; radius: 17 }
    }
}
