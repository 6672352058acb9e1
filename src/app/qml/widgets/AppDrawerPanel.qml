import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi

// The content of the side panel, with its view-model: built while the panel
// is open, and loaded from this file when it first opens.
ColumnLayout {
    id: panel
    spacing: 0

    // Asks the drawer around it to close.
    signal closeRequested()

    AppDrawerModel {
        id: model
        onCloseRequested: panel.closeRequested()
        onMessageShown: (message) => Navigator.showSnackBar(message)
        onErrorShown: (message) => Navigator.showErrorSnackBar(message)
    }
    SignOutAction {
        id: signOut
        onCloseRequested: panel.closeRequested()
        onSignedOut: (message) => Navigator.showSnackBar(message)
        onFailed: (message) => Navigator.showErrorSnackBar(message)
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.margins: 24
        Layout.topMargin: 32
        spacing: 8

        Wordmark {
            pixelSize: 22
        }
        Text {
            objectName: "drawerHeaderText"
            Layout.fillWidth: true
            text: model.headerText
            elide: Text.ElideRight
            color: AppTheme.textMuted
            font.pixelSize: 12
        }
        Rectangle {
            objectName: "premiumBadge"
            visible: model.isAuthenticated
            Layout.topMargin: 6
            width: badgeRow.implicitWidth + 20
            height: badgeRow.implicitHeight + 10
            radius: height / 2
            color: AppTheme.alpha(AppTheme.accentGreen, 0.10)
            border.width: 1
            border.color: AppTheme.alpha(AppTheme.accentGreen, 0.4)
            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 6
                Rectangle {
                    width: 7
                    height: 7
                    radius: 3.5
                    color: AppTheme.accentGreen
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: qsTr("Connected to Premium")
                    color: AppTheme.accentGreen
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        height: 1
        color: AppTheme.alpha(AppTheme.accent, 0.12)
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.margins: 16
        spacing: 8

        DrawerTile {
            objectName: "clientAreaTile"
            Layout.fillWidth: true
            icon: "dashboard"
            outlined: true
            title: qsTr("Client Area")
            subtitle: qsTr("Billing & account portal")
            onTapped: model.openClientArea()
        }
        DrawerTile {
            objectName: "webmailTile"
            Layout.fillWidth: true
            icon: "mail_outline"
            title: qsTr("Webmail")
            subtitle: model.webmailHost
            onTapped: model.openWebmail()
        }

        SettingSwitch {
            objectName: "killSwitch"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: qsTr("Block traffic when the VPN drops")
            checked: model.blockWhenDisconnected
            // The setting's holder decides: the switch shows what it
            // holds, also after a change it could not apply.
            onClicked: {
                const wanted = checked
                checked = Qt.binding(() => model.blockWhenDisconnected)
                model.setBlockWhenDisconnected(wanted)
            }
        }
    }

    Item { Layout.fillHeight: true }

    Rectangle {
        visible: model.isAuthenticated
        Layout.fillWidth: true
        height: 1
        color: AppTheme.alpha(AppTheme.accent, 0.12)
    }

    Item {
        Layout.fillWidth: true
        Layout.margins: 16
        implicitHeight: model.isAuthenticated ? signOutButton.implicitHeight : loginButton.implicitHeight

        AbstractButton {
            id: signOutButton
            objectName: "drawerSignOut"
            visible: model.isAuthenticated
            width: parent.width
            topPadding: 14
            bottomPadding: 14
            hoverEnabled: true
            text: qsTr("Sign Out")
            Accessible.name: text
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            // The row is reached by id for the implicit size, so this
            // content is built at once; the template has none of its own
            // that would be built beside it.
            contentItem: Item { // qmllint disable deferred-property-id
                implicitWidth: signOutRow.implicitWidth
                implicitHeight: signOutRow.implicitHeight
                Row {
                    id: signOutRow
                    spacing: 8
                    anchors.centerIn: parent
                    MaterialIcon { name: "logout"; size: 18; color: AppTheme.textMuted }
                    Text {
                        text: signOutButton.text
                        color: AppTheme.textMuted
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            background: Rectangle {
                radius: 12
                color: signOutButton.hovered ? AppTheme.alpha(AppTheme.accent, 0.06) : "transparent"
                border.width: 1
                border.color: AppTheme.alpha(AppTheme.accent, 0.3)
                FocusRing { shown: signOutButton.visualFocus; radius: 15 }
            }
            onClicked: signOut.signOut()
        }

        FilledButton {
            id: loginButton
            objectName: "drawerLogin"
            visible: !model.isAuthenticated
            width: parent.width
            text: qsTr("Login to Account")
            iconName: "login"
            iconSize: 18
            font.weight: Font.Bold
            font.letterSpacing: 0.5
            onClicked: {
                panel.closeRequested()
                Navigator.showAuthDialog()
            }
        }
    }
}
