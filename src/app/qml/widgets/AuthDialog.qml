import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi

// The sign-in dialog. Built fresh each time it opens; it validates on
// submit, signs in through the session holder and shows failures in a banner.
DialogFrame {
    id: dialog
    objectName: "authDialog"

    maxWidth: 420
    radius: 20
    borderOpacity: 0.35
    backdrop: "#BF000000"

    function submit() {
        model.submit(email.text, password.text)
    }

    AuthDialogModel {
        id: model
        onSucceeded: (message) => {
            dialog.close()
            Navigator.showSnackBar(message)
        }
    }

    // The fields are reached by id, so the content is built at once; a popup
    // has no content of its own in the style that would be built beside it.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Rectangle {
                width: 44
                height: 44
                radius: 22
                color: AppTheme.alpha(AppTheme.accent, 0.12)
                border.width: 1
                border.color: AppTheme.alpha(AppTheme.accent, 0.35)
                MaterialIcon { anchors.centerIn: parent; name: "lock"; size: 22; color: AppTheme.accent }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Sign In")
                    color: AppTheme.textPrimary
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Access your premium VPN")
                    color: AppTheme.textMuted
                    font.pixelSize: 12
                }
            }
            AbstractButton {
                id: closeButton
                objectName: "authClose"
                width: 36
                height: 36
                hoverEnabled: true
                text: qsTr("Close")
                Accessible.name: text
                contentItem: MaterialIcon { name: "close"; size: 22; color: AppTheme.textMuted }
                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        radius: 18
                        color: AppTheme.textMuted
                        opacity: closeButton.hovered ? 0.12 : 0
                    }
                    FocusRing { shown: closeButton.visualFocus; radius: 21 }
                }
                onClicked: dialog.close()
            }
        }

        Rectangle {
            objectName: "authErrorBanner"
            visible: model.hasError
            Layout.fillWidth: true
            implicitHeight: bannerRow.implicitHeight + 24
            radius: 12
            color: AppTheme.alpha(AppTheme.error, 0.10)
            border.width: 1
            border.color: AppTheme.alpha(AppTheme.error, 0.40)
            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                MaterialIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "error_outline"
                    size: 16
                    color: AppTheme.error
                }
                Text {
                    objectName: "authErrorText"
                    Layout.fillWidth: true
                    text: model.errorText
                    wrapMode: Text.Wrap
                    color: AppTheme.errorLight
                    font.pixelSize: 13
                }
            }
        }

        InputField {
            id: email
            objectName: "emailField"
            Layout.fillWidth: true
            label: qsTr("Email Address")
            leadingIcon: "email"
            leadingOutlined: true
            floatingLabelColor: AppTheme.accent
            errorText: model.emailError
            input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onAccepted: password.input.forceActiveFocus()
        }

        InputField {
            id: password
            objectName: "passwordField"
            Layout.fillWidth: true
            label: qsTr("Password")
            leadingIcon: "lock_outline"
            password: true
            textHidden: model.passwordHidden
            errorText: model.passwordError
            onAccepted: dialog.submit()

            AbstractButton {
                id: visibilityButton
                objectName: "passwordVisibility"
                width: 40
                height: 40
                text: model.passwordHidden ? qsTr("Show password") : qsTr("Hide password")
                Accessible.name: text
                background: FocusRing { anchors.margins: 0; radius: 20; shown: visibilityButton.visualFocus }
                contentItem: MaterialIcon {
                    name: model.passwordHidden ? "visibility_off" : "visibility"
                    outlined: true
                    size: 22
                    color: AppTheme.textMuted
                }
                onClicked: model.togglePasswordHidden()
            }
        }

        FilledButton {
            objectName: "signInButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.topMargin: 4
            radius: 14
            text: qsTr("SIGN IN")
            font.pixelSize: 15
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.2
            busy: model.busy
            enabled: !model.busy
            onClicked: dialog.submit()
        }

        Text {
            objectName: "signUpLine"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.StyledText
            text: "<font color=\"" + AppTheme.textMuted + "\">" + qsTr("Don't have an account? ") + "</font>"
                  + "<font color=\"" + AppTheme.accent + "\"><b><u>" + qsTr("Sign Up on Web") + "</u></b></font>"
            font.pixelSize: 13
            activeFocusOnTab: true
            Keys.onReturnPressed: model.openSignUp()
            Keys.onEnterPressed: model.openSignUp()
            Keys.onSpacePressed: model.openSignUp()
            Accessible.role: Accessible.Link
            Accessible.name: qsTr("Sign Up on Web")
            Accessible.description: qsTr("Don't have an account? ")
            Accessible.focusable: true
            Accessible.onPressAction: model.openSignUp()
            FocusRing { shown: parent.activeFocus; radius: 6 }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: model.openSignUp()
            }
        }
    }

    onOpened: email.input.forceActiveFocus()
}
