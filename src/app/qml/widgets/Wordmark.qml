import QtQuick
import Korvi

// The product title in two spans: "PELM " in the accent, "ZUDORIDOR" lighter.
Row {
    id: wordmark

    property real pixelSize: 16

    Text {
        text: qsTr("PELM ")
        color: AppTheme.accent
        font.pixelSize: wordmark.pixelSize
        font.weight: Font.Black
        font.letterSpacing: 0.8
    }
    Text {
        text: qsTr("ZUDORIDOR")
        color: AppTheme.textPrimary
        font.pixelSize: wordmark.pixelSize
        font.weight: Font.Medium
        font.letterSpacing: 0.8
    }
}
