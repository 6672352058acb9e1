import QtQuick
import QtQuick.Layouts
import Korvi

// The window's own title bar: leading menu or back button, the title as the
// drag handle, the account control and the three window buttons.
Rectangle {
    id: bar

    // The leading button: back wins over menu; with neither the title starts
    // at the left edge.
    property bool hasMenu: false
    property bool hasBack: false
    signal menuTriggered()
    signal backTriggered()

    height: 48
    color: AppTheme.surface

    TitleBarModel { id: model }

    SignOutAction {
        id: signOut
        onSignedOut: (message) => Navigator.showSnackBar(message)
        onFailed: (message) => Navigator.showErrorSnackBar(message)
    }

    // The dialog shows the address as it is when the dialog is built.
    function showAccountMenu() {
        const dialog = Dialogs.open(Qt.resolvedUrl("AccountDialog.qml"), bar,
                                    { email: model.accountEmailText }) as AccountDialog
        dialog.signOutRequested.connect(signOut.signOut)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        TitleBarIconButton {
            objectName: "backButton"
            visible: bar.hasBack
            icon: "arrow_back_ios_new"
            iconSize: 16
            tooltip: qsTr("Back")
            onClicked: bar.backTriggered()
        }
        TitleBarIconButton {
            objectName: "menuButton"
            visible: !bar.hasBack && bar.hasMenu
            icon: "menu"
            iconSize: 20
            tooltip: qsTr("Menu")
            onClicked: bar.menuTriggered()
        }

        Item {
            id: dragArea
            objectName: "titleDragArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Wordmark {
                anchors.centerIn: parent
                pixelSize: 16
            }

            MouseArea {
                anchors.fill: parent
                property point pressPoint
                property bool dragging: false
                onPressed: (mouse) => { pressPoint = Qt.point(mouse.x, mouse.y); dragging = false }
                onPositionChanged: (mouse) => {
                    if (!dragging && pressed
                            && Math.abs(mouse.x - pressPoint.x) + Math.abs(mouse.y - pressPoint.y) > 4) {
                        dragging = true
                        model.startDrag()
                    }
                }
                onDoubleClicked: model.titleDoubleClicked()
            }
        }

        TitleBarIconButton {
            objectName: "loginButton"
            visible: !model.isAuthenticated
            icon: "account_circle"
            outlined: true
            iconSize: 20
            tooltip: qsTr("Login")
            onClicked: Navigator.showAuthDialog()
        }
        TitleBarIconButton {
            objectName: "accountChip"
            visible: model.isAuthenticated
            initial: model.accountInitial
            tooltip: model.accountTooltip
            borderOpacity: 0.25
            onClicked: bar.showAccountMenu()
        }

        Item { width: 4 }

        WinBtn {
            objectName: "minimizeButton"
            kind: WindowButtonGlyph.Minimize
            tooltip: qsTr("Minimize")
            onClicked: model.minimize()
        }
        WinBtn {
            objectName: "maximizeButton"
            kind: model.middleKind
            tooltip: model.middleTooltip
            onClicked: model.toggleMaximize()
        }
        WinBtn {
            objectName: "closeButton"
            kind: WindowButtonGlyph.Close
            tooltip: qsTr("Close")
            onClicked: model.close()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppTheme.alpha(AppTheme.accent, 0.15)
    }
}
