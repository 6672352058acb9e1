import QtQuick
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Korvi

// A link entry of the drawer; the trailing mark says it opens the browser.
Rectangle {
    id: tile

    property string icon
    property bool outlined: false
    property string title
    property string subtitle
    signal tapped()

    implicitHeight: 68

    activeFocusOnTab: true
    Keys.onReturnPressed: tile.tapped()
    Keys.onEnterPressed: tile.tapped()
    Keys.onSpacePressed: tile.tapped()
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: tile.tapped()
    Accessible.name: tile.title
    Accessible.description: tile.subtitle
    radius: 14
    color: AppTheme.alpha(AppTheme.background, 0.5)
    border.width: 1
    border.color: AppTheme.alpha(AppTheme.accent, 0.15)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 14

        Rectangle {
            width: 40
            height: 40
            radius: 20
            color: AppTheme.alpha(AppTheme.accent, 0.10)
            MaterialIcon {
                anchors.centerIn: parent
                name: tile.icon
                outlined: tile.outlined
                size: 20
                color: AppTheme.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: tile.title
                color: AppTheme.textPrimary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                text: tile.subtitle
                elide: Text.ElideRight
                color: AppTheme.textMuted
                font.pixelSize: 11
            }
        }
        MaterialIcon {
            name: "open_in_new"
            size: 16
            color: AppTheme.alpha(AppTheme.accent, 0.7)
        }
    }

    FocusRing { shown: tile.activeFocus; radius: tile.radius + 3 }

    MouseArea {
        id: touch
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
    Ripple {
        anchors.fill: parent
        clipRadius: tile.radius
        pressed: touch.pressed
        anchor: tile
        active: touch.pressed
        color: AppTheme.alpha(AppTheme.accent, 0.12)
    }
}
