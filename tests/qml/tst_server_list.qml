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

    function serveAccentedList() {
        Harness.serveServerList(JSON.stringify([
            { id: "ch-1", name: "Z\u00fcrich", country: "Switzerland", ping: 20, config: "[Interface]\nPrivateKey = a\n" },
            { id: "br-1", name: "S\u00e3o Paulo", country: "Brazil", ping: 180, config: "[Interface]\nPrivateKey = b\n" },
            { id: "jp-1", name: "Tokyo", country: "\ud83c\uddef\ud83c\uddf5 Japan", ping: 150, config: "[Interface]\nPrivateKey = c\n" }
        ]))
        verify(Harness.reloadServers())
    }

    function listedCountries(page) {
        const list = findChild(page, "serverList")
        const countries = []
        for (let i = 0; i < list.count; ++i)
            countries.push(list.itemAtIndex(i).country)
        return countries
    }

    // Typing filters as the user types, without accents or flags getting in
    // the way; a search that finds nothing says so.
    function test_typing_in_the_search_field_filters() {
        serveAccentedList()
        const page = createTemporaryObject(pageComponent, testCase)
        const field = findChild(page, "searchInput")
        tryVerify(() => findChild(page, "serverTile_2") !== null)
        mouseClick(field)
        verify(field.activeFocus)

        keyClick(Qt.Key_S)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_O)
        tryVerify(() => JSON.stringify(listedCountries(page)) === '["Brazil"]')

        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_J)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_P)
        tryVerify(() => JSON.stringify(listedCountries(page)) === '["\ud83c\uddef\ud83c\uddf5 Japan"]')

        keyClick(Qt.Key_X)
        tryVerify(() => findChild(page, "noMatchText").visible)
        compare(findChild(page, "noMatchText").text, "No servers match \"japx\".")
        verify(!findChild(page, "serverList").visible)

        mouseClick(findChild(page, "searchClear"))
        tryCompare(findChild(page, "serverList"), "count", 3)
        verify(!findChild(page, "noMatchText").visible)
    }

    // The arrows move through the list from the search field, Enter picks.
    function test_arrows_and_enter_pick() {
        serveAccentedList()
        const page = createTemporaryObject(pageComponent, testCase)
        tryVerify(() => findChild(page, "serverTile_2") !== null)
        mouseClick(findChild(page, "searchInput"))
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Down)
        compare(findChild(page, "serverList").currentIndex, 1)
        keyClick(Qt.Key_Return)
        tryCompare(ServerProvider, "selectedServerId", "br-1")
    }

    // A star puts the server first, and the preferences keep it.
    function test_star_puts_a_favourite_first() {
        serveAccentedList()
        const page = createTemporaryObject(pageComponent, testCase)
        tryVerify(() => findChild(page, "serverTile_2") !== null)
        mouseClick(findChild(findChild(page, "serverTile_2"), "favoriteButton"))
        tryVerify(() => JSON.stringify(ServerProvider.favoriteIds) === '["jp-1"]')
        tryVerify(() => listedCountries(page)[0] === "\ud83c\uddef\ud83c\uddf5 Japan")
        compare(findChild(findChild(page, "serverTile_0"), "favoriteMark").name, "star")
        compare(findChild(findChild(page, "serverTile_1"), "favoriteMark").name, "star_border")
        mouseClick(findChild(findChild(page, "serverTile_0"), "favoriteButton"))
        tryVerify(() => ServerProvider.favoriteIds.length === 0)
        tryVerify(() => listedCountries(page)[0] === "Switzerland")
    }
}
