import QtQuick

// Tells assistive technology a short text without moving the focus: an alert
// that shows itself anew for every text.
Item {
    id: announcer

    property string text

    function say(message) {
        text = message
        visible = false
        visible = true
    }

    width: 1
    height: 1
    visible: false

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}
