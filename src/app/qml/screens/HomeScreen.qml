import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi

// The home page: status, connect button in its rings, stage caption, timer,
// last error and the chosen server.
Item {
    id: home
    objectName: "homeScreen"

    HomeScreenModel {
        id: model
        onErrorShown: (message) => Navigator.showErrorSnackBar(message)
        onAdminDialogRequested: Dialogs.open(Qt.resolvedUrl("../widgets/AdminRequiredDialog.qml"), home,
                                             {body: adminDialogBody})
        onAuthRequiredDialogRequested: Dialogs.open(Qt.resolvedUrl("../widgets/LoginRequiredDialog.qml"), home,
                                                    {body: loginDialogBody})
        onAnnounced: (text) => announcer.say(text)
    }

    // The same dialogs for requests from outside the page (the tray's menu).
    Connections {
        target: Navigator
        function onAdminDialogRequested() { model.adminDialogRequested() }
        function onLoginRequiredDialogRequested() { model.authRequiredDialogRequested() }
    }

    // The connect button from anywhere on this page.
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: home.StackView.status === StackView.Active && !model.busy
        onActivated: model.handleConnect()
    }

    Announcer {
        id: announcer
        objectName: "announcer"
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    CustomTitleBar {
        id: titleBar
        objectName: "homeTitleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 2
        hasMenu: true
        onMenuTriggered: drawer.open()
    }

    // The drawer belongs to this page: no drag from the edge while another
    // page is on top.
    AppDrawer {
        id: drawer
        parent: home
        y: 0
        height: home.height
        interactive: home.StackView.status === StackView.Active
    }

    // While the window can be resized, its left edge is the resize grip's:
    // no drag margin then, the drawer's own otherwise.
    Binding {
        target: drawer
        property: "dragMargin"
        value: 0
        when: WindowManager.resizable
        restoreMode: Binding.RestoreValue
    }

    Item {
        id: body
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        // The glow and the map never move: each is one texture, drawn once,
        // so an animation elsewhere on the page repaints no gradient.
        RadialGlow {
            anchors.fill: parent
            centerX: width / 2
            centerY: 0
            radius: 1.2 * Math.min(width, height)
            innerColor: Qt.tint(AppTheme.background, AppTheme.alpha(AppTheme.glowBlue, 0.8))
            outerColor: AppTheme.background
        }

        Image {
            anchors.centerIn: parent
            // Decoded off the UI thread once the window has shown its first
            // frame: start-up neither waits for the picture nor holds it.
            source: WindowManager.firstFrameShown ? "qrc:/assets/images/world_map.png" : ""
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            width: Math.min(implicitWidth, body.width)
            height: Math.min(implicitHeight, body.height)
            opacity: 0.12
            smooth: true
            mipmap: true
        }

        // Centred; a column taller than the page keeps its top in view, so the
        // status pill and the button never leave the window.
        ColumnLayout {
            id: column
            x: (body.width - width) / 2
            y: Math.max(0, (body.height - height) / 2)
            width: Math.max(0, Math.min(560, body.width) - 64)
            spacing: 0

            StatusPill {
                objectName: "statusPill"
                Layout.alignment: Qt.AlignHCenter
                connected: model.connected
                label: model.pillLabel
                Accessible.role: Accessible.StaticText
                Accessible.name: model.pillLabel
            }

            Item { implicitHeight: 24 }

            OrbitalRings {
                objectName: "orbitalRings"
                Layout.alignment: Qt.AlignHCenter
                active: model.ringsActive

                ConnectButton {
                    objectName: "connectButton"
                    connected: model.connected
                    busy: model.busy
                    actionText: model.connectActionText
                    stateText: model.connectDescription
                    onPressed: model.handleConnect()
                }
            }

            Item { implicitHeight: 20 }

            // The caption cross-fades on every stage change, also when the
            // text stays the same.
            Item {
                id: caption
                objectName: "stageCaption"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: Math.max(captionA.implicitWidth, captionB.implicitWidth)
                implicitHeight: captionA.implicitHeight
                property bool showA: true
                property int stage: model.stage
                Component.onCompleted: captionA.text = model.stageLabel
                onStageChanged: {
                    if (showA)
                        captionB.text = model.stageLabel
                    else
                        captionA.text = model.stageLabel
                    showA = !showA
                }

                Text {
                    id: captionA
                    objectName: "stageCaptionA"
                    anchors.horizontalCenter: parent.horizontalCenter
                    opacity: caption.showA ? 1 : 0
                    color: AppTheme.textMuted
                    font.pixelSize: 14
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
                Text {
                    id: captionB
                    objectName: "stageCaptionB"
                    anchors.horizontalCenter: parent.horizontalCenter
                    opacity: caption.showA ? 0 : 1
                    color: AppTheme.textMuted
                    font.pixelSize: 14
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
            }

            Item { implicitHeight: 16 }

            ConnectionTimer {
                objectName: "connectionTimer"
                Layout.alignment: Qt.AlignHCenter
                elapsed: model.elapsed
                connected: model.connected
                Accessible.role: Accessible.StaticText
                Accessible.name: model.timerAccessibleName
            }

            Item {
                visible: traffic.visible
                implicitHeight: 8
            }

            TrafficLine {
                id: traffic
                objectName: "trafficLine"
                Layout.alignment: Qt.AlignHCenter
                line: model.trafficLine
            }

            Item {
                visible: model.errorBoxShown
                implicitHeight: 20
            }

            // Made when there is an error to show. Hidden with it: an emptied
            // loader keeps the size of the box it held.
            Loader {
                active: model.errorBoxShown
                visible: active
                Layout.fillWidth: true
                sourceComponent: Rectangle {
                    objectName: "errorBox"
                    implicitHeight: errorRow.implicitHeight + 28
                    radius: 14
                    color: AppTheme.alpha(AppTheme.error, 0.08)
                    border.width: 1
                    border.color: AppTheme.alpha(AppTheme.error, 0.35)

                    RowLayout {
                        id: errorRow
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10
                        MaterialIcon {
                            Layout.alignment: Qt.AlignTop
                            name: "error_outline"
                            size: 18
                            color: AppTheme.errorLight
                        }
                        Text {
                            objectName: "errorBoxText"
                            Layout.fillWidth: true
                            // Ids of this file are in scope in the box; qmllint
                            // 6.4 cannot be told so.
                            text: model.errorText // qmllint disable unqualified
                            // A long message wraps up to a few lines and is cut
                            // there: the box must not push the column apart.
                            wrapMode: Text.Wrap
                            maximumLineCount: 4
                            elide: Text.ElideRight
                            lineHeight: 1.4
                            color: AppTheme.errorLight
                            font.pixelSize: 13
                        }
                    }
                }
            }

            Item { implicitHeight: 40 }

            ServerCard {
                objectName: "serverCard"
                Layout.fillWidth: true
                look: model.cardLook
                highlighted: model.cardHighlighted
                hasServer: model.cardHasServer
                title: model.cardTitle
                countryCode: model.cardCountryCode
                pingLine: model.pingLine
                accessibleName: model.cardAccessibleName
                accessibleDescription: model.cardAccessibleDescription
                onTapped: model.tapCard()
            }
        }
    }
}
