import QtQuick
import QtQuick.Layouts
import Korvi

// Floating snack bars at the bottom of the window, shown one after another:
// a new message waits until the one on screen has had its four seconds.
Item {
    id: host

    property var queue: []
    property var current: null
    readonly property int displayMs: 4000
    readonly property string currentText: current ? current.text : ""

    function show(text, isError) {
        queue.push({ text: text, isError: isError === true })
        if (!current)
            next()
    }

    function next() {
        if (queue.length === 0) {
            current = null
            return
        }
        current = queue.shift()
        bar.state = "shown"
        stay.restart()
    }

    anchors.fill: parent

    Timer {
        id: stay
        interval: host.displayMs
        onTriggered: bar.state = ""
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        readonly property bool isError: host.current ? host.current.isError : false

        width: Math.min(host.width - 32, 640)
        height: content.implicitHeight + 28
        x: (host.width - width) / 2
        y: host.height
        opacity: 0
        radius: isError ? 12 : 10
        color: AppTheme.surface
        border.width: isError ? 1 : 0
        border.color: "#44FF5252"

        states: State {
            name: "shown"
            PropertyChanges { target: bar; y: host.height - bar.height - 16; opacity: 1 }
        }
        transitions: [
            Transition {
                to: "shown"
                NumberAnimation { properties: "y,opacity"; duration: 250; easing.type: Easing.OutCubic }
            },
            Transition {
                from: "shown"
                SequentialAnimation {
                    NumberAnimation { properties: "y,opacity"; duration: 200; easing.type: Easing.InCubic }
                    ScriptAction { script: host.next() }
                }
            }
        ]

        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 14
            anchors.bottomMargin: 14
            spacing: 10

            MaterialIcon {
                visible: bar.isError
                name: "error_outline"
                size: 18
                color: AppTheme.errorLight
                Layout.alignment: Qt.AlignTop
            }
            Text {
                objectName: "snackBarText"
                Layout.fillWidth: true
                text: host.currentText
                // A long message wraps up to a few lines and is cut there.
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font.pixelSize: 14
                color: bar.isError ? AppTheme.errorLight : AppTheme.textPrimary
            }
        }
    }
}
