import QtQuick
import QtQuick.Controls
import Korvi

// The page on which the user picks a server: search by name or country, star
// favourites, pull the list down to reload. From the keyboard the arrows move
// through the list, Enter picks and Escape goes back.
Rectangle {
    id: page
    objectName: "serverSelectionScreen"

    color: AppTheme.background

    ServerSelectionModel {
        id: selection
        query: search.text
        onCloseRequested: Navigator.pop()
        onErrorShown: (message) => Navigator.showErrorSnackBar(message)
    }

    function pickCurrent() {
        if (list.visible && list.currentIndex >= 0)
            selection.pick(list.currentIndex)
    }

    Keys.onEscapePressed: Navigator.pop()
    StackView.onActivated: search.input.forceActiveFocus()

    CustomTitleBar {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 2
        hasBack: true
        onBackTriggered: Navigator.pop()
    }

    SearchField {
        id: search
        objectName: "serverSearch"
        anchors.top: titleBar.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(600, page.width) - 32
        placeholder: qsTr("Search by name or country")
        // The field keeps the focus while the arrows move through the list.
        onStepped: (step) => step < 0 ? list.decrementCurrentIndex() : list.incrementCurrentIndex()
        onAccepted: page.pickCurrent()
        onCancelled: Navigator.pop()
    }

    Item {
        id: body
        anchors.top: search.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(600, page.width)

        ProgressRing {
            objectName: "serverListProgress"
            anchors.centerIn: parent
            visible: selection.bodyState === ServerSelectionModel.Progress
            color: AppTheme.accent
        }

        Text {
            objectName: "noServersText"
            anchors.centerIn: parent
            visible: selection.bodyState === ServerSelectionModel.Empty
            text: qsTr("No servers available.")
            color: AppTheme.textMuted
            font.pixelSize: 15
        }

        Text {
            objectName: "noMatchText"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: selection.bodyState === ServerSelectionModel.NoMatch
            text: selection.noMatchText
            color: AppTheme.textMuted
            font.pixelSize: 15
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ListView {
            id: list
            objectName: "serverList"
            anchors.fill: parent
            anchors.margins: 16
            visible: selection.bodyState === ServerSelectionModel.List
            spacing: 10
            clip: true
            model: selection.servers
            boundsBehavior: Flickable.DragOverBounds
            activeFocusOnTab: true
            keyNavigationEnabled: true
            // No cursor until the keyboard asks for one; the filter's resets
            // put it back on the first row.
            currentIndex: -1
            highlightFollowsCurrentItem: false
            readonly property bool keyboardActive: activeFocus || search.input.activeFocus
            Keys.onReturnPressed: page.pickCurrent()
            Keys.onEnterPressed: page.pickCurrent()
            Keys.onSpacePressed: page.pickCurrent()
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Servers")
            readonly property real pull: Math.max(0, -contentY + originY)
            readonly property real threshold: 80

            onDragEnded: {
                if (pull >= threshold)
                    selection.refresh()
            }

            delegate: ServerTile {
                required property int index
                required property var model
                width: ListView.view.width
                objectName: "serverTile_" + index
                country: model.country
                name: model.name
                countryCode: model.countryCode
                pingText: model.ping
                selected: model.selected
                favorite: model.favorite
                current: ListView.isCurrentItem && list.keyboardActive // qmllint disable unqualified
                // Ids of this file are in scope in the delegate; qmllint 6.4
                // cannot be told so (no ComponentBehavior pragma yet).
                onTapped: selection.pick(index) // qmllint disable unqualified
                onFavoriteToggled: selection.toggleFavorite(index) // qmllint disable unqualified
            }
        }

        // The reload indicator follows the pull, then stays while reloading.
        Rectangle {
            objectName: "refreshIndicator"
            width: 40
            height: 40
            radius: 20
            anchors.horizontalCenter: parent.horizontalCenter
            y: selection.refreshing ? 24 : Math.min(list.pull, list.threshold) - height + 16
            visible: list.visible && (selection.refreshing || list.pull > 0)
            color: AppTheme.surface
            border.width: 1
            border.color: AppTheme.alpha(AppTheme.accent, 0.2)
            ProgressRing {
                anchors.centerIn: parent
                width: 22
                height: 22
                strokeWidth: 2.5
                color: AppTheme.accent
                rotation: selection.refreshing ? 0 : list.pull * 3
            }
        }
    }

    // Qt.callLater is a method of the Qt object, which qmllint 6.4 takes for
    // a plain value.
    Component.onCompleted: Qt.callLater(selection.firstLoadCheck) // qmllint disable type
}
