import QtQuick
import Korvi

// The keyboard focus mark: an accent outline just outside its parent's shape.
Rectangle {
    property bool shown: false

    anchors.fill: parent
    anchors.margins: -3
    color: "transparent"
    border.width: 2
    border.color: AppTheme.accent
    visible: shown
}
