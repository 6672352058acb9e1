import QtQuick
import QtQuick.Controls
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
    property bool favorite: false
    // The row the list's keyboard cursor is on, while the list has the focus.
    property bool current: false
    signal tapped()
    signal favoriteToggled()

    implicitHeight: 76
    radius: 14
    color: selected ? AppTheme.alpha(AppTheme.accent, 0.12) : AppTheme.surface

    Accessible.role: Accessible.ListItem
    Accessible.name: country + ", " + name + ", " + pingText
    Accessible.description: (selected ? qsTr("selected") : "") + (selected && favorite ? ", " : "")
                            + (favorite ? qsTr("favourite") : "")
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: tapped()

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
        AbstractButton {
            id: star
            objectName: "favoriteButton"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            text: tile.favorite ? qsTr("Remove %1 from favourites").arg(tile.name)
                                : qsTr("Add %1 to favourites").arg(tile.name)
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: tile.favorite
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            contentItem: MaterialIcon {
                objectName: "favoriteMark"
                name: tile.favorite ? "star" : "star_border"
                size: 22
                color: tile.favorite ? AppTheme.accent : AppTheme.alpha(AppTheme.textMuted, star.hovered ? 1 : 0.7)
            }
            background: Rectangle {
                radius: 18
                color: AppTheme.alpha(AppTheme.accent, star.hovered ? 0.10 : 0)
                FocusRing { shown: star.visualFocus; radius: 21 }
            }
            onClicked: tile.favoriteToggled()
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

    FocusRing { shown: tile.current; radius: tile.radius + 3 }

    MouseArea {
        id: touch
        anchors.fill: parent
        z: -1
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
