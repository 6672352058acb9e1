import QtQuick
import Korvi

// Connecting needs rights this user lacks; says which.
InfoDialog {
    id: dialog
    objectName: "adminDialog"
    iconName: "admin_panel_settings"
    title: qsTr("Admin Required")

    FilledButton {
        text: qsTr("OK")
        leftPadding: 24
        rightPadding: 24
        topPadding: 10
        bottomPadding: 10
        onClicked: dialog.close()
    }
}
