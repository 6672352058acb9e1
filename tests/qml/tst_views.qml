import QtQuick
import QtQuick.Controls
import QtTest
import Korvi
import KorviTest

TestCase {
    id: testCase
    name: "Views"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    property var app: null
    // The stage caption on its way in (the other one is fading out).
    readonly property string caption: {
        const holder = app ? findChild(app, "stageCaption") : null
        if (!holder)
            return ""
        return holder.showA ? findChild(app, "stageCaptionA").text : findChild(app, "stageCaptionB").text
    }

    Component {
        id: appComponent
        KorviVpnApp {
            width: testCase.width
            height: testCase.height
        }
    }

    function popup(name) {
        return findChild(app, name)
    }

    function init() {
        failOnWarning(/.+/)
        Harness.signOut()
        Harness.failConnectsWith("")
        Harness.setStage(0)
        tryVerify(() => !ServerProvider.isLoading, 10000)
        app = createTemporaryObject(appComponent, testCase)
        verify(app !== null)
        waitForRendering(app)
    }

    function test_home_follows_stage() {
        const pill = findChild(app, "pillLabel")
        const timer = findChild(app, "timerText")
        compare(pill.text, "Not Protected")
        compare(caption, "Tap to connect")
        compare(timer.text, "00:00:00")
        compare(findChild(app, "ringLayer").opacity, 0)

        Harness.setStage(1)
        compare(pill.text, "Connecting...")
        tryCompare(testCase, "caption", "Connecting...")

        Harness.setStage(3)
        compare(pill.text, "Protected")
        tryCompare(findChild(app, "ringLayer"), "opacity", 1, 3000)
        tryCompare(timer, "text", "00:00:01", 5000)

        Harness.setStage(6)
        compare(pill.text, "Not Protected")
        compare(timer.text, "00:00:00")
        tryCompare(testCase, "caption", "No Internet")
    }

    function test_connect_signed_out_asks_for_login() {
        mouseClick(findChild(app, "connectTouch"))
        tryVerify(() => popup("loginRequiredDialog") !== null && popup("loginRequiredDialog").opened)
        const dialog = popup("loginRequiredDialog")
        compare(findChild(dialog, "dialogTitle").text, "Login Required")

        // "Login" leaves exactly one dialog: the sign-in dialog.
        mouseClick(findChild(dialog, "loginRequiredLogin"))
        tryVerify(() => popup("authDialog") !== null && popup("authDialog").opened)
        tryVerify(() => popup("loginRequiredDialog") === null)
    }

    // Plain text takes the application font; the controls take theirs from
    // the style, which must name the same family.
    function test_controls_take_the_application_font() {
        const plain = findChild(app, "pillLabel")
        compare(plain.font.family, "Outfit")
        verify(plain.fontInfo.family.startsWith("Outfit"))

        mouseClick(findChild(app, "connectTouch"))
        tryVerify(() => popup("loginRequiredDialog") !== null && popup("loginRequiredDialog").opened)
        const body = findChild(popup("loginRequiredDialog"), "dialogBody")
        compare(body.font.family, "Outfit")
        compare(body.fontInfo.family, plain.fontInfo.family)
        mouseClick(findChild(popup("loginRequiredDialog"), "loginRequiredCancel"))
        tryVerify(() => popup("loginRequiredDialog") === null)

        const button = findChild(app, "minimizeButton")
        mouseMove(button)
        const tip = button.ToolTip.toolTip
        tryVerify(() => tip.visible, 3000)
        compare(tip.text, "Minimize")
        compare(tip.font.family, "Outfit")
        compare(tip.contentItem.fontInfo.family, plain.fontInfo.family)
    }

    // The session holder's messages reach this window's snack-bar host.
    function test_session_expiry_shows_snack_bar() {
        Harness.signIn("user@example.org")
        Harness.refuseServerList()
        verify(Harness.reloadServers())
        tryCompare(findChild(app, "snackBarText"), "text", "Session expired. Please sign in again.")
        verify(findChild(app, "loginButton").visible)
    }

    function test_long_error_keeps_layout_data() {
        const words = "interface wg-korvi is busy ".repeat(75)
        return [
            { tag: "words, 1280 x 800", cause: words, width: 1280, height: 800 },
            { tag: "words, smallest window", cause: words, width: 800, height: 600 },
            { tag: "one long word", cause: "x".repeat(2000), width: 1280, height: 800 },
        ]
    }

    // However long the failure text, the error box and the snack bar wrap a
    // few lines and cut the rest: the pill and the button stay in the window.
    function test_long_error_keeps_layout(data) {
        verify(data.cause.length >= 2000)
        app.width = data.width
        app.height = data.height
        Harness.signIn("user@example.org")
        Harness.failConnectsWith(data.cause)
        mouseClick(findChild(app, "connectTouch"))

        // The box is made when there is an error to show.
        tryVerify(() => findChild(app, "errorBox") !== null && findChild(app, "errorBox").visible, 5000)
        // Laid out and drawn with the box in place.
        waitForRendering(app)
        for (const name of ["statusPill", "connectButton"]) {
            const item = findChild(app, name)
            const top = item.mapToItem(app, 0, 0).y
            verify(top >= findChild(app, "homeTitleBar").height, name + " starts at " + top)
            verify(top + item.height <= data.height, name + " ends at " + (top + item.height))
        }
        verify(findChild(app, "errorBoxText").truncated)

        const bar = findChild(app, "snackBar")
        tryCompare(bar, "opacity", 1, 3000)
        tryVerify(() => findChild(app, "snackBarText").truncated)
        verify(bar.y > data.height / 2, "snack bar starts at " + bar.y)
    }

    function test_sign_in_dialog_validates() {
        mouseClick(findChild(app, "loginButton"))
        tryVerify(() => popup("authDialog") !== null && popup("authDialog").opened)
        const dialog = popup("authDialog")
        mouseClick(findChild(dialog, "signInButton"))
        tryCompare(findChild(dialog, "emailField"), "errorText", "Email is required")
        compare(findChild(dialog, "passwordField").errorText, "Password is required")
        verify(!findChild(dialog, "authErrorBanner").visible)

        mouseClick(findChild(dialog, "authClose"))
        tryVerify(() => popup("authDialog") === null)
    }

    function test_server_card_opens_selection() {
        mouseClick(findChild(app, "serverCardTouch"))
        const stack = findChild(app, "navigator")
        tryCompare(stack, "depth", 2)
        tryCompare(stack, "busy", false)
        tryVerify(() => findChild(app, "serverTile_2") !== null)
        mouseClick(findChild(app, "serverTile_2"))
        tryCompare(stack, "depth", 1, 3000)
    }

    // Drags from the window's left edge towards the middle; returns the
    // drawer's position while the drag was under way.
    function dragFromLeftEdge() {
        const drawer = findChild(app, "appDrawer")
        mousePress(app, 2, 400)
        mouseMove(app, 60, 400, -1, Qt.LeftButton)
        mouseMove(app, 250, 400, -1, Qt.LeftButton)
        const position = drawer.position
        mouseRelease(app, 250, 400)
        return position
    }

    // The drawer belongs to the home page: with another page on top, the
    // edge drag does nothing.
    function test_drawer_drags_only_on_home_page() {
        const drawer = findChild(app, "appDrawer")
        verify(dragFromLeftEdge() > 0)
        tryCompare(drawer, "position", 1, 3000)
        drawer.close()
        tryCompare(drawer, "visible", false, 3000)

        mouseClick(findChild(app, "serverCardTouch"))
        const stack = findChild(app, "navigator")
        tryCompare(stack, "depth", 2)
        tryCompare(stack, "busy", false)
        compare(dragFromLeftEdge(), 0)
        verify(!drawer.visible)

        // Back on the home page, the drag opens it again.
        findChild(findChild(app, "serverSelectionScreen"), "backButton").clicked()
        tryCompare(stack, "depth", 1)
        tryCompare(stack, "busy", false)
        verify(dragFromLeftEdge() > 0)
        tryCompare(drawer, "position", 1, 3000)
    }

    function test_title_bar_account_control() {
        verify(findChild(app, "loginButton").visible)
        verify(!findChild(app, "accountChip").visible)
        Harness.signIn("zoe@example.org")
        verify(!findChild(app, "loginButton").visible)
        const chip = findChild(app, "accountChip")
        verify(chip.visible)
        compare(findChild(chip, "accountInitial").text, "Z")
        compare(chip.tooltip, "zoe@example.org")
        mouseClick(chip)
        tryVerify(() => popup("accountDialog") !== null && popup("accountDialog").opened)
        compare(findChild(popup("accountDialog"), "accountEmail").text, "zoe@example.org")

        // Sign out: the dialog goes first, then the session, then the message.
        mouseClick(findChild(popup("accountDialog"), "accountSignOut"))
        tryVerify(() => popup("accountDialog") === null)
        tryVerify(() => findChild(app, "loginButton").visible)
        tryCompare(findChild(app, "snackBarText"), "text", "Signed out successfully.")
    }

    function test_drawer_variants() {
        mouseClick(findChild(app, "menuButton"))
        const drawer = findChild(app, "appDrawer")
        tryCompare(drawer, "position", 1, 3000)
        compare(findChild(app, "drawerHeaderText").text, "Premium VPN Service")
        verify(findChild(app, "drawerLogin").visible)
        verify(!findChild(app, "premiumBadge").visible)
        // The panel's sign-in button closes the drawer and opens the sign-in.
        mouseClick(findChild(app, "drawerLogin"))
        tryCompare(drawer, "position", 0, 3000)
        tryCompare(drawer, "visible", false, 3000)
        tryVerify(() => popup("authDialog") !== null)
        popup("authDialog").close()
        tryVerify(() => popup("authDialog") === null)

        Harness.signIn("user@example.org")
        // A second press on the same spot would count as a double click.
        findChild(app, "menuButton").clicked()
        tryCompare(drawer, "position", 1, 3000)
        tryVerify(() => findChild(app, "drawerHeaderText").text === "user@example.org")
        verify(findChild(app, "premiumBadge").visible)
        verify(findChild(app, "drawerSignOut").visible)
        verify(!findChild(app, "drawerLogin").visible)
    }

    // Tabs from the start of the window until `name` has the focus; returns
    // whether it got there.
    function tabTo(name) {
        const target = findChild(app, name)
        for (let i = 0; i < 30 && !target.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        return target.activeFocus
    }

    // A keyboard alone connects and disconnects: Tab to the button, Space;
    // then Ctrl+Enter from anywhere on the page.
    function test_keyboard_only_connect() {
        Harness.signIn("user@example.org")
        verify(tabTo("connectButton"), "the connect button never took the focus")
        verify(findChild(app, "connectButton").Accessible.name === "Connect")
        keyClick(Qt.Key_Space)
        tryCompare(VpnProvider, "stage", 3, 5000)
        tryCompare(findChild(app, "connectButton").Accessible, "name", "Disconnect")

        // The focus elsewhere on the page: the shortcut still answers.
        verify(tabTo("serverCard"))
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(VpnProvider, "stage", 0, 5000)
        keyClick(Qt.Key_Enter, Qt.ControlModifier)
        tryCompare(VpnProvider, "stage", 3, 5000)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(VpnProvider, "stage", 0, 5000)
    }

    // Enter on the server card opens the list, Escape goes back; Escape
    // closes the drawer and dialogs too.
    function test_escape_goes_back_and_closes() {
        verify(tabTo("serverCard"))
        keyClick(Qt.Key_Return)
        const stack = findChild(app, "navigator")
        tryCompare(stack, "depth", 2)
        tryCompare(stack, "busy", false)
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "depth", 1)
        tryCompare(stack, "busy", false)

        verify(tabTo("menuButton"))
        keyClick(Qt.Key_Space)
        const drawer = findChild(app, "appDrawer")
        tryCompare(drawer, "position", 1, 3000)
        keyClick(Qt.Key_Escape)
        tryCompare(drawer, "visible", false, 3000)

        verify(tabTo("connectButton"))
        keyClick(Qt.Key_Return)
        tryVerify(() => popup("loginRequiredDialog") !== null && popup("loginRequiredDialog").opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => popup("loginRequiredDialog") === null)
    }

    function test_traffic_line_only_while_connected() {
        const line = findChild(app, "trafficLine")
        verify(!line.visible)
        Harness.setStage(3)
        tryVerify(() => line.visible)
        verify(line.text.startsWith("\u2193 0 B  \u2191 0 B"), line.text)
        compare(line.color, AppTheme.textMuted)
        Harness.setStage(0)
        tryVerify(() => !line.visible)
    }

    // The drawer's switch applies the kill switch and shows what the
    // setting holds.
    function test_kill_switch_in_the_drawer() {
        findChild(app, "menuButton").clicked()
        const drawer = findChild(app, "appDrawer")
        tryCompare(drawer, "position", 1, 3000)
        const toggle = findChild(app, "killSwitch")
        compare(toggle.text, "Block traffic when the VPN drops")
        verify(!toggle.checked)
        mouseClick(toggle)
        tryVerify(() => SettingsProvider.blockWhenDisconnected)
        verify(toggle.checked)
        mouseClick(toggle)
        tryVerify(() => !SettingsProvider.blockWhenDisconnected)
        verify(!toggle.checked)
    }
}
