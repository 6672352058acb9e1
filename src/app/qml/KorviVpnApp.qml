import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi

// The root of the user interface: the page stack with the home screen, the
// snack-bar host, the sign-in dialog on request, and the status icon.
Item {
    id: app
    objectName: "korviVpnApp"

    Material.theme: Material.Dark
    Material.accent: AppTheme.accent
    Material.primary: AppTheme.accent
    Material.background: AppTheme.background
    Material.foreground: AppTheme.textPrimary

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    StackView {
        id: stack
        objectName: "navigator"
        anchors.fill: parent
        initialItem: HomeScreen {}
    }

    SnackBarHost {
        id: snackBars
        objectName: "snackBarHost"
        z: 10
    }

    ResizeFrame {
        anchors.fill: parent
        z: 20
    }

    // The status icon comes once the window has shown its first frame: its
    // platform module, and the widgets library under it, are not on the way
    // to the first picture.
    Loader {
        active: WindowManager.firstFrameShown
        source: Qt.resolvedUrl("widgets/TrayIcon.qml")
    }

    Connections {
        target: Navigator
        function onAuthDialogRequested() { Dialogs.open(Qt.resolvedUrl("widgets/AuthDialog.qml"), app) }
        function onSnackBarRequested(text, isError) { snackBars.show(text, isError) }
        // Loaded from its file when first asked for, off the way to the first
        // frame.
        function onServerSelectionRequested() { stack.push(Qt.resolvedUrl("screens/ServerSelectionScreen.qml")) }
        function onPopRequested() {
            if (stack.depth > 1)
                stack.pop()
        }
    }
}
