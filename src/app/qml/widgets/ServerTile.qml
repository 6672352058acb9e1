import QtQuick
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Korvi

// One server of the selection list.
Rectangle {
    id: tile

    property string country
    property string name
    property string countryCode
    property string pingText
    property bool selected: false
    signal tapped()

    implicitHeight: 76
    radius: 14
    color: selected ? AppTheme.alpha(AppTheme.accent, 0.12) : AppTheme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 14

        MaterialIcon {
            objectName: "radioMark"
            name: tile.selected ? "radio_button_checked" : "radio_button_unchecked"
            color: tile.selected ? AppTheme.accent : AppTheme.textMuted
        }
        RoundFlag {
            width: 36
            height: 36
            code: tile.countryCode
            ringWidth: 1.2
            ringOpacity: 0.15
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: tile.country
                elide: Text.ElideRight
                color: AppTheme.textPrimary
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                text: tile.name
                elide: Text.ElideRight
                color: AppTheme.textMuted
                font.pixelSize: 13
            }
        }
        Text {
            objectName: "tilePing"
            text: tile.pingText
            color: AppTheme.accentGreen
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        MaterialIcon {
            name: "chevron_right"
            color: AppTheme.textMuted
        }
    }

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
