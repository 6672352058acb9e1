import QtQuick
import QtQuick.Controls
import Korvi

// A window button of the title bar with its painted glyph.
Rectangle {
    id: button

    property int kind: WindowButtonGlyph.Minimize
    property string tooltip
    property bool hovering: hover.containsMouse
    signal clicked()

    readonly property bool isClose: kind === WindowButtonGlyph.Close

    width: 46
    height: 48

    activeFocusOnTab: true
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: button.clicked()
    Accessible.name: button.tooltip
    color: hovering ? (isClose ? AppTheme.closeHoverRed : AppTheme.alpha(AppTheme.accent, 0.12)) : "transparent"
    Behavior on color { ColorAnimation { duration: 100 } }

    WindowButtonGlyph {
        anchors.fill: parent
        kind: button.kind
        color: button.hovering && button.isClose ? "white" : AppTheme.alpha(AppTheme.textPrimary, 0.8)
    }

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }

    FocusRing { shown: button.activeFocus; anchors.margins: 2; radius: 4 }

    ToolTip.visible: hovering && tooltip !== ""
    ToolTip.text: tooltip
    ToolTip.delay: 500
}
