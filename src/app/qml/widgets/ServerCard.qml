import QtQuick
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Korvi

// The chosen server at the bottom of the home screen, or the loading or
// sign-in look. The whole card is one tap target; the home screen's
// view-model decides the look, the texts and what a tap does.
Item {
    id: card

    property int look: HomeScreenModel.Server
    property bool highlighted: false
    property bool hasServer: false
    property string title
    property string countryCode
    property string pingLine
    property string accessibleName
    property string accessibleDescription
    signal tapped()

    implicitWidth: 496
    implicitHeight: frame.implicitHeight

    activeFocusOnTab: true
    Keys.onReturnPressed: tapped()
    Keys.onEnterPressed: tapped()
    Keys.onSpacePressed: tapped()
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: accessibleDescription
    Accessible.focusable: true
    Accessible.onPressAction: tapped()

    BoxShadow {
        anchors.fill: frame
        cornerRadius: frame.radius
        offsetY: 6
        blurRadius: card.highlighted ? 20 : 12
        color: AppTheme.alpha(AppTheme.accent, card.highlighted ? 0.10 : 0.05)
    }

    Rectangle {
        id: frame
        objectName: "serverCardFrame"
        width: parent.width
        implicitHeight: content.implicitHeight + 36
        height: implicitHeight
        radius: 20
        color: AppTheme.surface
        border.width: card.highlighted ? 1.2 : 1
        border.color: AppTheme.alpha(AppTheme.accent, card.highlighted ? 0.45 : 0.20)

        // Only the current look is made; each is as tall as the icon circle,
        // so the card keeps its height from look to look.
        Loader {
            id: content
            x: 20
            y: 18
            width: parent.width - 40
            sourceComponent: card.look === HomeScreenModel.Loading ? loadingLook
                           : card.look === HomeScreenModel.SignIn ? signInLook : serverLook
        }

        FocusRing { shown: card.activeFocus; radius: frame.radius + 3 }

        MouseArea {
            id: touch
            objectName: "serverCardTouch"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.tapped()
        }

        Ripple {
            anchors.fill: parent
            clipRadius: frame.radius
            pressed: touch.pressed
            anchor: frame
            active: touch.pressed
            color: AppTheme.alpha(AppTheme.accent, 0.12)
        }
    }

    Component {
        id: loadingLook
        RowLayout {
            spacing: 16
            IconCircle { icon: "public"; tint: AppTheme.alpha(AppTheme.textMuted, 0.4) }
            Text {
                Layout.fillWidth: true
                text: qsTr("Loading servers...")
                color: AppTheme.textMuted
                font.pixelSize: 15
            }
            ProgressRing { width: 18; height: 18; strokeWidth: 2; color: AppTheme.accent }
        }
    }

    Component {
        id: signInLook
        RowLayout {
            spacing: 16
            IconCircle { icon: "lock_outline"; tint: AppTheme.accent }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: qsTr("Please Login")
                    color: AppTheme.accent
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Tap to sign in and load premium servers")
                    color: AppTheme.textMuted
                    elide: Text.ElideRight
                    font.pixelSize: 12
                }
            }
            MaterialIcon { name: "login"; size: 22; color: AppTheme.alpha(AppTheme.accent, 0.8) }
        }
    }

    // The card's id is in scope in its looks; qmllint 6.4 cannot be told so
    // (no ComponentBehavior pragma yet).
    Component {
        id: serverLook
        RowLayout {
            spacing: 16
            Item {
                width: 48
                height: 48
                RoundFlag {
                    anchors.fill: parent
                    visible: card.hasServer // qmllint disable unqualified
                    code: card.countryCode // qmllint disable unqualified
                }
                IconCircle {
                    visible: !card.hasServer // qmllint disable unqualified
                    icon: "public"
                    tint: AppTheme.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    objectName: "serverCardTitle"
                    Layout.fillWidth: true
                    text: card.title // qmllint disable unqualified
                    color: AppTheme.textPrimary
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Row {
                    spacing: 6
                    Rectangle {
                        width: 7
                        height: 7
                        radius: 3.5
                        color: AppTheme.accentGreen
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "serverCardPing"
                        text: card.pingLine // qmllint disable unqualified
                        color: AppTheme.textMuted
                        font.pixelSize: 13
                    }
                }
            }
            Rectangle {
                width: 38
                height: 38
                radius: 12
                color: AppTheme.alpha(AppTheme.panelBlue, 0.4)
                border.width: 1
                border.color: AppTheme.alpha(AppTheme.accent, 0.25)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "chevron_right"
                    size: 20
                    color: AppTheme.accent
                }
            }
        }
    }

    component IconCircle: Rectangle {
        property string icon
        property color tint: AppTheme.accent
        width: 48
        height: 48
        radius: 24
        color: AppTheme.alpha(tint, 0.10)
        MaterialIcon {
            anchors.centerIn: parent
            name: parent.icon
            size: 24
            color: parent.tint
        }
    }
}
