import QtQuick
import QtQuick.Controls
import Korvi

// The server page's search box: a filled field with a search icon, a hint
// while empty and a button that clears it.
Rectangle {
    id: field

    property alias text: input.text
    property alias input: input
    property string placeholder
    // The arrows, Enter and Escape, for the list the field searches.
    signal stepped(int step)
    signal accepted()
    signal cancelled()

    implicitWidth: 320
    implicitHeight: 48
    radius: 12
    color: AppTheme.surface
    border.width: input.activeFocus ? 1.5 : 1
    border.color: input.activeFocus ? AppTheme.accent : AppTheme.alpha(AppTheme.accent, 0.35)

    MaterialIcon {
        id: searchIcon
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 22
        color: input.activeFocus ? AppTheme.accent : AppTheme.textMuted
    }

    Text {
        anchors.left: input.left
        anchors.verticalCenter: parent.verticalCenter
        visible: input.text === ""
        text: field.placeholder
        color: AppTheme.alpha(AppTheme.textMuted, 0.7)
        font.pixelSize: 15
    }

    TextInput {
        id: input
        objectName: "searchInput"
        anchors.left: searchIcon.right
        anchors.leftMargin: 12
        anchors.right: clearButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        activeFocusOnTab: true
        color: AppTheme.textPrimary
        selectionColor: AppTheme.alpha(AppTheme.accent, 0.4)
        selectedTextColor: AppTheme.textPrimary
        font.pixelSize: 15
        Keys.onUpPressed: field.stepped(-1)
        Keys.onDownPressed: field.stepped(1)
        Keys.onReturnPressed: field.accepted()
        Keys.onEnterPressed: field.accepted()
        Keys.onEscapePressed: field.cancelled()
        Accessible.role: Accessible.EditableText
        Accessible.name: field.placeholder
    }

    AbstractButton {
        id: clearButton
        objectName: "searchClear"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        visible: input.text !== ""
        focusPolicy: Qt.TabFocus
        hoverEnabled: true
        text: qsTr("Clear search")
        Accessible.name: text
        contentItem: MaterialIcon { name: "close"; size: 20; color: AppTheme.textMuted }
        background: Rectangle {
            radius: 18
            color: AppTheme.alpha(AppTheme.textMuted, clearButton.hovered ? 0.12 : 0)
            FocusRing { shown: clearButton.visualFocus; radius: 21 }
        }
        onClicked: {
            input.clear()
            input.forceActiveFocus()
        }
    }

    MouseArea {
        anchors.fill: parent
        anchors.rightMargin: clearButton.visible ? clearButton.width + 6 : 0
        cursorShape: Qt.IBeamCursor
        onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
    }
}
