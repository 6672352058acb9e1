import QtQuick
import QtQuick.Controls
import QtTest
import Korvi
import KorviTest

TestCase {
    id: testCase
    name: "ServerList"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: pageComponent
        ServerSelectionScreen {
            width: testCase.width
            height: testCase.height
        }
    }

    function init() {
        failOnWarning(/.+/)
    }

    function test_a_server_without_ping_shows_a_dash() {
        Harness.serveServerList(JSON.stringify([
            { id: "s1", name: "Oslo 1", country: "Norway", ping: 0, config: "[Interface]\nPrivateKey = x\n" },
            { id: "s2", name: "Rome 1", country: "Italy", config: "[Interface]\nPrivateKey = y\n" }
        ]))
        verify(Harness.reloadServers())
        const page = createTemporaryObject(pageComponent, testCase)
        tryVerify(() => findChild(page, "serverTile_1") !== null)
        compare(findChild(findChild(page, "serverTile_0"), "tilePing").text, "0 ms")
        compare(findChild(findChild(page, "serverTile_1"), "tilePing").text, "\u2014")
        verify(!findChild(page, "noServersText").visible)
    }

    function test_an_empty_catalogue_says_so() {
        Harness.refuseServerList()
        verify(Harness.reloadServers())
        const page = createTemporaryObject(pageComponent, testCase)
        // The first-load check starts one load; it ends empty again.
        tryVerify(() => findChild(page, "noServersText").visible, 10000)
        compare(findChild(page, "noServersText").text, "No servers available.")
        verify(!findChild(page, "serverList").visible)
    }
}
