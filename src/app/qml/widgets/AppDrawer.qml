import QtQuick
import QtQuick.Controls
import Korvi

// The side panel: product title, account status, web links and the account
// button. Its content (and view-model) exists only while the panel is open.
Drawer {
    id: drawer
    objectName: "appDrawer"

    edge: Qt.LeftEdge
    width: 300
    height: parent ? parent.height : 0
    padding: 0
    // Keyboard focus moves into the open panel; Escape closes it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle { color: "#8A000000" }

    background: Rectangle {
        color: AppTheme.surface
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: "#3000F5D4"
        }
    }

    // The content is loaded from its file when the panel first opens: it is
    // not on the way to the window's first frame.
    contentItem: Loader {
        active: drawer.visible
        source: Qt.resolvedUrl("AppDrawerPanel.qml")
    }

    Connections {
        target: (drawer.contentItem as Loader).item
        ignoreUnknownSignals: true
        function onCloseRequested() { drawer.close() }
    }
}
