import QtQuick
import QtQuick.Controls
import Korvi

// The frame the modal dialogs share: centred over the window on a dimmed
// backdrop that closes the dialog when clicked, on a rounded surface card.
Popup {
    id: frame

    property real maxWidth: 420
    property real radius: 18
    // The card's accent border; none at 0.
    property real borderOpacity: 0
    property color backdrop: "#8A000000"

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : maxWidth, maxWidth)
    modal: true
    dim: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    // The frame's own id is in scope in its backdrop component; qmllint 6.4
    // cannot be told so (no ComponentBehavior pragma yet).
    Overlay.modal: Rectangle { color: frame.backdrop } // qmllint disable unqualified

    background: Rectangle {
        color: AppTheme.surface
        radius: frame.radius
        border.width: frame.borderOpacity > 0 ? 1 : 0
        border.color: AppTheme.alpha(AppTheme.accent, frame.borderOpacity)
    }
}
