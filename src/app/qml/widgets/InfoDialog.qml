import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi

// A modal message dialog: icon and title, body text and a row of buttons.
// A click outside closes it like its buttons.
DialogFrame {
    id: dialog

    property string iconName
    property string title
    property string body
    default property alias buttons: buttonRow.data

    maxWidth: 440

    // The button row is reached by id, so the content is built at once; a
    // popup has no content of its own in the style that would be built beside
    // it.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 16

        RowLayout {
            spacing: 10
            MaterialIcon {
                name: dialog.iconName
                color: AppTheme.accent
            }
            Label {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: dialog.title
                color: AppTheme.textPrimary
                font.pixelSize: 20
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
        }

        Label {
            objectName: "dialogBody"
            Layout.fillWidth: true
            text: dialog.body
            color: AppTheme.textMuted
            font.pixelSize: 14
            lineHeight: 1.6
            wrapMode: Text.Wrap
        }

        RowLayout {
            id: buttonRow
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 4
            spacing: 8
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { property: "scale"; from: 0.95; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }
}
