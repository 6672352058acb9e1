// What assistive technology finds in the window, read through Qt's
// accessibility interface: the roles, names and descriptions of the main
// controls, how they follow the connection, and the alert that announces what
// changed.

#include "auth_provider.h"
#include "server_provider.h"
#include "temp_home.h"
#include "test_ui_harness.h"
#include "vpn_provider.h"

#include <QAccessible>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Pulls in KorviPlugin so its QML types are registered before the view loads the qrc QML file.
Q_IMPORT_QML_PLUGIN(KorviPlugin)

using namespace Qt::Literals::StringLiterals;


namespace {

// One accessible element reduced to what the tests compare: its role, name and description.
struct Node {
    QAccessible::Role role;
    QString name;
    QString description;
};

void collect(QAccessibleInterface *iface, QList<Node> &nodes, int depth = 0)
{
    // A null interface is skipped, and the depth cap of 64 ends the walk on a runaway tree.
    if (!iface || depth > 64)
        return;
    // Invisible elements are left out of the list, but their children are still visited.
    if (!iface->state().invisible)
        nodes.append({iface->role(), iface->text(QAccessible::Name), iface->text(QAccessible::Description)});
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), nodes, depth + 1);
}

// Everything a screen reader can reach from the window.
QList<Node> tree(QQuickView &view)
{
    QList<Node> nodes;
    collect(QAccessible::queryAccessibleInterface(&view), nodes);
    return nodes;
}

// Returns the first node matching both role and exact name; the description plays no part in the
// match and is returned for comparison.
std::optional<Node> find(QQuickView &view, QAccessible::Role role, const QString &name)
{
    // Rebuilds the whole tree on every call, so each lookup sees the window as it is now.
    for (const Node &node : tree(view)) {
        if (node.role == role && node.name == name)
            return node;
    }
    return std::nullopt;
}

} // namespace

class UiAccessibilityTest : public QObject
{
    Q_OBJECT

    TempHome m_home;
    // Held by pointer so initTestCase can build it over the temporary home and cleanupTestCase can
    // destroy it after the view's final frame.
    std::unique_ptr<UiHarness> m_ui;

    QQuickView &view() { return m_ui->shell->view(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Turned on before the harness and view are created, so the accessibility interfaces read
        // by the tests exist.
        QAccessible::setActive(true);
        m_ui = std::make_unique<UiHarness>(m_home.path() + u"/prefs.ini"_s);
        QVERIFY(m_ui->settle());
        // Signs in before the QML loads, so the account button carries this email as its name.
        m_ui->signIn(u"user@example.org"_s);
        view().setResizeMode(QQuickView::SizeRootObjectToView);
        view().resize(1280, 800);
        view().setSource(QUrl(u"qrc:/Korvi/qml/KorviVpnApp.qml"_s));
        QCOMPARE(view().status(), QQuickView::Ready);
        view().show();
        QVERIFY(QTest::qWaitForWindowExposed(&view()));
    }

    void cleanupTestCase()
    {
        // The scene graph lets go of the textures of removed images at its
        // next frame: one more frame before the window goes.
        QSignalSpy swapped(&view(), &QQuickWindow::frameSwapped);
        view().setSource({});
        view().update();
        // Waits for the frame that releases the removed images before the harness and window are
        // destroyed.
        QVERIFY(swapped.wait());
        m_ui.reset();
    }

    void mainControls_data()
    {
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("connect button") << QAccessible::Button << u"Connect"_s << u"Not Protected"_s;
        QTest::newRow("status pill") << QAccessible::StaticText << u"Not Protected"_s << QString();
        QTest::newRow("timer") << QAccessible::StaticText << u"Not connected"_s << QString();
        // The server card's name combines the country and the ping.
        QTest::newRow("server card") << QAccessible::Button << u"Server Germany, Ping: 24 ms"_s
                                     << u"Opens the server list"_s;
        QTest::newRow("menu") << QAccessible::Button << u"Menu"_s << QString();
        QTest::newRow("account") << QAccessible::Button << u"user@example.org"_s << QString();
        QTest::newRow("minimise") << QAccessible::Button << u"Minimize"_s << QString();
        QTest::newRow("maximise") << QAccessible::Button << u"Maximize"_s << QString();
        QTest::newRow("close") << QAccessible::Button << u"Close"_s << QString();
    }

    void mainControls()
    {
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        const auto node = find(view(), role, name);
        // The failure message shows the role as its enum number next to the name that was sought.
        QVERIFY2(node, qPrintable(u"no %1 named \"%2\""_s.arg(int(role)).arg(name)));
        QCOMPARE(node->description, description);
    }

    // The button says what a press does and how things stand; the alert
    // carries what changed.
    void connectButtonFollowsTheConnection()
    {
        QVERIFY(m_ui->reportStage(VpnStage::connected));
        // The window updates after the stage report, so the lookup retries until the Disconnect
        // button appears.
        QTRY_VERIFY(find(view(), QAccessible::Button, u"Disconnect"_s));
        QVERIFY(find(view(), QAccessible::AlertMessage, u"Connected, protected"_s));
        QCOMPARE(find(view(), QAccessible::Button, u"Disconnect"_s)->description,
                 u"Protected, connected for less than a minute"_s);
        QVERIFY(find(view(), QAccessible::StaticText, u"Protected"_s));
        QVERIFY(find(view(), QAccessible::StaticText, u"Connected for less than a minute"_s));
        // Once connected, no button carries the Connect name any more.
        QVERIFY(!find(view(), QAccessible::Button, u"Connect"_s));

        QVERIFY(m_ui->reportStage(VpnStage::disconnected));
        QTRY_VERIFY(find(view(), QAccessible::Button, u"Connect"_s));
        QVERIFY(find(view(), QAccessible::AlertMessage, u"Disconnected, not protected"_s));
    }

    void drawerItemsHaveNames()
    {
        QObject *drawer = view().rootObject()->findChild<QObject *>(u"appDrawer"_s);
        QVERIFY(drawer);
        // Opened through its own invokable method, and the check below waits on opened before its
        // items are looked up.
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        const auto clientArea = find(view(), QAccessible::Button, u"Client Area"_s);
        QVERIFY(clientArea);
        QCOMPARE(clientArea->description, u"Billing & account portal"_s);
        QVERIFY(find(view(), QAccessible::Button, u"Webmail"_s));
        QVERIFY(find(view(), QAccessible::CheckBox, u"Block traffic when the VPN drops"_s));
        QVERIFY(find(view(), QAccessible::Button, u"Sign Out"_s));
        QMetaObject::invokeMethod(drawer, "close");
        // Closes the drawer again and waits until it is no longer visible, so the window ends
        // without it.
        QTRY_VERIFY(!drawer->property("visible").toBool());
    }
};

QTEST_MAIN(UiAccessibilityTest)
#include "test_ui_accessibility.moc"
