import QtQuick
import Korvi

// A filled text field in the theme's input style, with a floating label, a
// leading icon, an optional trailing control and its validation message.
Item {
    id: field

    property alias text: input.text
    property alias input: input
    property string label
    property string leadingIcon
    property bool leadingOutlined: false
    property string errorText
    property bool password: false
    property bool textHidden: true
    property color floatingLabelColor: AppTheme.textMuted
    default property alias trailing: trailingSlot.data

    signal accepted()

    readonly property bool hasError: errorText !== ""
    readonly property bool floating: input.activeFocus || input.text !== ""

    implicitWidth: 320
    implicitHeight: box.height + (hasError ? message.implicitHeight + 6 : 0)

    Rectangle {
        id: box
        width: parent.width
        height: 58
        radius: 12
        color: AppTheme.surface
        border.width: field.hasError ? 1 : input.activeFocus ? 1.5 : 1
        border.color: field.hasError ? AppTheme.red400
                                     : input.activeFocus ? AppTheme.accent : AppTheme.alpha(AppTheme.accent, 0.35)

        MaterialIcon {
            id: leading
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: field.leadingIcon
            outlined: field.leadingOutlined
            size: 22
            color: field.hasError ? AppTheme.red400 : input.activeFocus ? AppTheme.accent : AppTheme.textMuted
        }

        Text {
            id: labelText
            x: leading.x + leading.width + 12
            y: field.floating ? 8 : (box.height - height) / 2
            text: field.label
            font.pixelSize: field.floating ? 12 : 15
            color: field.hasError ? AppTheme.red400 : field.floating ? field.floatingLabelColor : AppTheme.textMuted

            Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            Behavior on font.pixelSize { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }

        TextInput {
            id: input
            x: labelText.x
            y: 27
            width: trailingSlot.x - x - 8
            height: 22
            clip: true
            color: AppTheme.textPrimary
            selectionColor: AppTheme.alpha(AppTheme.accent, 0.4)
            selectedTextColor: AppTheme.textPrimary
            font.pixelSize: 15
            echoMode: field.password && field.textHidden ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            verticalAlignment: TextInput.AlignVCenter
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: field.label
            Accessible.description: field.errorText
            Accessible.passwordEdit: field.password && field.textHidden
            onAccepted: field.accepted()
        }

        Item {
            id: trailingSlot
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }

        MouseArea {
            anchors.fill: parent
            anchors.rightMargin: trailingSlot.width + 6
            cursorShape: Qt.IBeamCursor
            onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
        }
    }

    Text {
        id: message
        anchors.top: box.bottom
        anchors.topMargin: 6
        x: 14
        width: parent.width - 28
        visible: field.hasError
        text: field.errorText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: AppTheme.red400
    }
}
