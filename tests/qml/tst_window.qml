import QtQuick
import QtQuick.Controls
import QtTest
import Korvi
import KorviTest

// The frameless window's resize grips, with the window manager bound to this
// test's window.
TestCase {
    id: testCase
    name: "Window"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    property var app: null

    Component {
        id: appComponent
        KorviVpnApp {
            width: testCase.width
            height: testCase.height
        }
    }

    readonly property var gripNames: ["resizeLeft", "resizeRight", "resizeTop", "resizeBottom", "resizeTopLeft",
                                      "resizeBottomRight", "resizeTopRight", "resizeBottomLeft"]

    // The grip that a press at (x, y) reaches, or null.
    function pressedGripAt(x, y) {
        mousePress(app, x, y)
        const grips = gripNames.map((name) => findChild(app, name)).filter((grip) => grip.pressed)
        // Released away from where it was pressed: no click on what lies there.
        mouseRelease(app, testCase.width / 2, testCase.height / 2)
        return grips.length === 1 ? grips[0] : null
    }

    function init() {
        failOnWarning(/.+/)
        Harness.useWindow(testCase)
        tryVerify(() => WindowManager.resizable)
        app = createTemporaryObject(appComponent, testCase)
        verify(app !== null)
        waitForRendering(app)
    }

    function cleanup() {
        WindowManager.unmaximize()
        tryVerify(() => WindowManager.resizable)
        Harness.useWindow(null)
    }

    function test_grips_data() {
        const w = testCase.width
        const h = testCase.height
        return [
            { tag: "left", x: 1, y: h / 2, edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor },
            { tag: "right", x: w - 1, y: h / 2, edges: Qt.RightEdge, cursor: Qt.SizeHorCursor },
            // Over the title bar, the top grip comes first.
            { tag: "top", x: w / 2, y: 1, edges: Qt.TopEdge, cursor: Qt.SizeVerCursor },
            { tag: "bottom", x: w / 2, y: h - 1, edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor },
            { tag: "top left", x: 2, y: 2, edges: Qt.TopEdge | Qt.LeftEdge, cursor: Qt.SizeFDiagCursor },
            { tag: "bottom right", x: w - 2, y: h - 2, edges: Qt.BottomEdge | Qt.RightEdge, cursor: Qt.SizeFDiagCursor },
            // Over the close button.
            { tag: "top right", x: w - 2, y: 2, edges: Qt.TopEdge | Qt.RightEdge, cursor: Qt.SizeBDiagCursor },
            { tag: "bottom left", x: 2, y: h - 2, edges: Qt.BottomEdge | Qt.LeftEdge, cursor: Qt.SizeBDiagCursor },
        ]
    }

    function test_grips(data) {
        const grip = pressedGripAt(data.x, data.y)
        verify(grip !== null)
        compare(grip.edges, data.edges)
        compare(grip.cursorShape, data.cursor)
        // Thin: a little further in, the page takes the press.
        const inward = (value, size) => value < size / 2 ? value + 12 : value - 12
        compare(pressedGripAt(inward(data.x, testCase.width), inward(data.y, testCase.height)), null)
    }

    function test_grips_only_while_restored() {
        const frame = findChild(app, "resizeFrame")
        verify(frame.visible)
        WindowManager.maximize()
        tryVerify(() => !WindowManager.resizable)
        verify(!frame.visible)
        compare(pressedGripAt(1, testCase.height / 2), null)
        // Maximised, the left edge is the drawer's again.
        const drawer = findChild(app, "appDrawer")
        mousePress(app, 2, 400)
        mouseMove(app, 60, 400, -1, Qt.LeftButton)
        mouseMove(app, 250, 400, -1, Qt.LeftButton)
        verify(drawer.position > 0)
        mouseRelease(app, 250, 400)
        tryCompare(drawer, "position", 1, 3000)
        drawer.close()
        tryCompare(drawer, "visible", false, 3000)
        WindowManager.unmaximize()
        tryVerify(() => WindowManager.resizable)
        verify(frame.visible)
        compare(pressedGripAt(1, testCase.height / 2), findChild(app, "resizeLeft"))
    }

    // While the window can be resized the left edge belongs to the grip, not
    // to the drawer's drag.
    function test_left_edge_resizes_rather_than_opening_drawer() {
        const grip = findChild(app, "resizeLeft")
        const drawer = findChild(app, "appDrawer")
        mousePress(app, 2, 400)
        verify(grip.pressed)
        mouseMove(app, 60, 400, -1, Qt.LeftButton)
        mouseMove(app, 200, 400, -1, Qt.LeftButton)
        compare(drawer.position, 0)
        mouseRelease(app, 200, 400)
        verify(!drawer.visible)
    }
}
