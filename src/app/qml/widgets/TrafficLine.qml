import QtQuick
import Korvi

// One quiet line of the tunnel's traffic figures, shown only while it has
// something to say.
Text {
    property string line

    visible: line !== ""
    text: line
    color: AppTheme.textMuted
    font.pixelSize: 12

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
