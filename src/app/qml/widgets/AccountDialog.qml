import QtQuick
import QtQuick.Layouts
import Korvi

// "My Account": the signed-in address and the sign-out button.
DialogFrame {
    id: dialog
    objectName: "accountDialog"

    property string email
    signal signOutRequested()

    maxWidth: 380
    borderOpacity: 0.3
    backdrop: "#80000000"

    contentItem: ColumnLayout {
        spacing: 18

        RowLayout {
            spacing: 10
            MaterialIcon { name: "account_circle"; size: 22; color: AppTheme.accent }
            Text {
                text: qsTr("My Account")
                color: AppTheme.textPrimary
                font.pixelSize: 20
                font.weight: Font.Bold
            }
        }

        ColumnLayout {
            spacing: 4
            Text {
                text: qsTr("Signed in as")
                color: AppTheme.textMuted
                font.pixelSize: 12
            }
            Text {
                objectName: "accountEmail"
                Layout.fillWidth: true
                text: dialog.email
                elide: Text.ElideRight
                color: AppTheme.accent
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextLinkButton {
                text: qsTr("Close")
                onClicked: dialog.close()
            }
            FilledButton {
                objectName: "accountSignOut"
                text: qsTr("Sign Out")
                iconName: "logout"
                iconSize: 16
                fill: AppTheme.red800
                foreground: "white"
                leftPadding: 18
                rightPadding: 18
                topPadding: 10
                bottomPadding: 10
                // The dialog closes first, then the sign-out runs.
                onClicked: {
                    dialog.close()
                    dialog.signOutRequested()
                }
            }
        }
    }
}
