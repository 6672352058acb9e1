import QtQuick
import Qt.labs.platform as Platform
import Korvi

// The status icon: the protection state at a glance, its tooltip, and a menu
// to connect, disconnect, show the window or quit. Made only where the desktop
// has a tray; while it is there, closing the window hides it.
Item {
    id: root

    TrayModel {
        id: model
    }

    Loader {
        id: holder
        active: model.hostPresent
        sourceComponent: Platform.SystemTrayIcon {
            id: tray
            visible: available
            icon.source: model.iconSource // qmllint disable unqualified
            tooltip: model.tooltip // qmllint disable unqualified
            onActivated: (reason) => {
                if (reason === Platform.SystemTrayIcon.Trigger)
                    model.showWindow() // qmllint disable unqualified
            }

            menu: Platform.Menu {
                Platform.MenuItem {
                    text: model.actionText // qmllint disable unqualified
                    enabled: model.actionEnabled // qmllint disable unqualified
                    onTriggered: model.toggleConnection() // qmllint disable unqualified
                }
                Platform.MenuItem {
                    text: model.serverText // qmllint disable unqualified
                    enabled: false
                }
                Platform.MenuSeparator {}
                Platform.MenuItem {
                    text: qsTr("Show window")
                    onTriggered: model.showWindow() // qmllint disable unqualified
                }
                Platform.MenuItem {
                    text: qsTr("Quit")
                    onTriggered: model.quit() // qmllint disable unqualified
                }
            }

            Component.onCompleted: {
                model.noticeRequested.connect(() => tray.showMessage(model.noticeTitle, model.noticeText)) // qmllint disable unqualified
            }
        }
    }

    Binding {
        target: WindowManager
        property: "trayAvailable"
        value: holder.item !== null && (holder.item as Platform.SystemTrayIcon).available
        restoreMode: Binding.RestoreValue
    }
}
