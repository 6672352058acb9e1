.pragma library

// Builds a dialog from its file, opens it, and destroys it once it is closed.
// Dialogs are loaded this way, on first use, so that their QML is not on the
// way to the window's first frame.
function open(url, parent, properties) {
    const dialog = Qt.createComponent(url).createObject(parent, properties ?? {})
    dialog.closed.connect(dialog.destroy)
    dialog.open()
    return dialog
}
