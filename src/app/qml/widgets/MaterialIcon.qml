import QtQuick
import Korvi

// A Material icon drawn by its ligature name from the bundled icon fonts.
Text {
    property string name
    property bool outlined: false
    property real size: 24

    text: name
    color: AppTheme.textPrimary
    font.family: outlined ? AppTheme.outlinedIconFamily : AppTheme.iconFamily
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
