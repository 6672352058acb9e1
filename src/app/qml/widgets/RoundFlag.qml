import QtQuick
import Korvi

// A round country flag with a thin accent ring.
Item {
    id: flag

    property string code
    property real ringWidth: 1.5
    property real ringOpacity: 0.2

    implicitWidth: 48
    implicitHeight: 48

    Image {
        anchors.fill: parent
        source: flag.code !== "" ? "image://flags/" + flag.code : ""
        sourceSize.width: Math.ceil(flag.width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(flag.height * Screen.devicePixelRatio)
        smooth: true
        mipmap: true
        // The provider keeps its own per-size cache.
        cache: false
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: flag.ringWidth
        border.color: AppTheme.alpha(AppTheme.accent, flag.ringOpacity)
    }
}
