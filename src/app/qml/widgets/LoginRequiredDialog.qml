import QtQuick
import Korvi

// Connecting needs a signed-in account; offers the sign-in.
InfoDialog {
    id: dialog
    objectName: "loginRequiredDialog"
    iconName: "lock_outline"
    title: qsTr("Login Required")

    TextLinkButton {
        objectName: "loginRequiredCancel"
        text: qsTr("Cancel")
        onClicked: dialog.close()
    }
    FilledButton {
        objectName: "loginRequiredLogin"
        text: qsTr("Login")
        leftPadding: 24
        rightPadding: 24
        topPadding: 10
        bottomPadding: 10
        onClicked: {
            dialog.close()
            Navigator.showAuthDialog()
        }
    }
}
