// End-to-end tests of the session renewal: korvi-tunneld as root on a private
// system bus, in the client namespace of the tunnel tests, with the window's
// tunnel stack (VpnProvider over VpnService over DbusTunnel) watching. After
// a resume, told by a stand-in logind on that bus, and after a change of the
// namespace's default route, the window shows the tunnel reconnecting, then
// connected again with a handshake newer than before, and traffic goes on.

#include "bus_world.h"
#include "console.h"
#include "dbus_tunnel.h"
#include "netns_fixture.h"
#include "service_window.h"
#include "test_vpn_helpers.h"
#include "vpn_provider.h"
#include "vpn_service.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <cstdio>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace vpntest;

namespace {

const QString kInterface = u"rozizar"_s;
const QString kBusName = u"korvi-e2e-reconnect"_s;

// What logind says on the bus around a sleep.
class StandInLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

Q_SIGNALS:
    void PrepareForSleep(bool start);
};

bool ip(const QStringList &arguments)
{
    return QProcess::execute(u"ip"_s, arguments) == 0;
}

// A line through the tunnel to the peer's echo listener comes back.
bool echoes(const QByteArray &line)
{
    QTcpSocket socket;
    socket.connectToHost(u"10.123.0.1"_s, 7777);
    if (!socket.waitForConnected(10000))
        return false;
    socket.write(line);
    QByteArray echoed;
    while (echoed.size() < line.size() && socket.waitForReadyRead(10000))
        echoed += socket.readAll();
    return echoed == line;
}

} // namespace

class E2eReconnectTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void renewsTheSession_data();
    void renewsTheSession();

private:
    QString config() const;

    std::unique_ptr<BusWorld> m_world;
    StandInLogind m_logind;
    // The window's stack runs in this process: its lines go through the
    // credential mask, not through Qt Test's own handler.
    std::unique_ptr<ScopedConsoleSink> m_console;
};

void E2eReconnectTest::initTestCase()
{
    m_console = std::make_unique<ScopedConsoleSink>(
        [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    // A default route in the namespace before the service starts: the one it
    // finds, not a change.
    QVERIFY(ip({u"route"_s, u"add"_s, u"default"_s, u"via"_s, u"192.0.2.254"_s}));
    // The test runs as root, and polkit lets root manage the tunnel here.
    m_world = std::make_unique<BusWorld>(QStringLiteral(KORVI_TUNNELD_PROGRAM), u"root"_s);
    try {
        m_world->setUp();
    } catch (const std::exception &failure) {
        QFAIL(failure.what());
    }
    QDBusConnection bus = QDBusConnection::connectToBus(m_world->busAddress(), kBusName);
    QVERIFY(bus.registerObject(u"/org/freedesktop/login1"_s, &m_logind, QDBusConnection::ExportAllSignals));
    QVERIFY2(bus.registerService(u"org.freedesktop.login1"_s), qPrintable(bus.lastError().message()));
}

void E2eReconnectTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(kBusName);
    m_world.reset();
    ip({u"route"_s, u"del"_s, u"default"_s});
}

void E2eReconnectTest::cleanup()
{
    // A failed test must not leave its tunnel to the next one.
    if (QNetworkInterface::interfaceFromName(kInterface).isValid())
        ip({u"link"_s, u"del"_s, kInterface});
}

QString E2eReconnectTest::config() const
{
    return u"[Interface]\nPrivateKey = "_s + qEnvironmentVariable("KORVI_E2E_CLIENT_KEY")
        + u"\nAddress = 10.123.0.2/32\n\n[Peer]\nPublicKey = "_s + qEnvironmentVariable("KORVI_E2E_PEER_PUBLIC_KEY")
        + u"\nEndpoint = 192.0.2.2:51820\nAllowedIPs = 10.123.0.0/24\nPersistentKeepalive = 25"_s;
}

void E2eReconnectTest::renewsTheSession_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("resume") << u"resume"_s;
    QTest::newRow("another default gateway") << u"route"_s;
}

void E2eReconnectTest::renewsTheSession()
{
    QFETCH(QString, change);
    ServiceWindow window(QDBusConnection::connectToBus(m_world->busAddress(), kBusName));
    const auto failure = run(window.provider.connect(serverWithConfig(config())));
    QVERIFY2(!failure, qPrintable(vpnMessage(failure)));
    QTRY_COMPARE_WITH_TIMEOUT(window.provider.stage(), VpnStage::connected, 30000);
    QVERIFY(echoes(QByteArray(2000, 'a') + '\n'));
    QTRY_VERIFY_WITH_TIMEOUT(window.provider.receivedBytes() > 2000, 10000);
    const QDateTime before = window.provider.latestHandshake();
    const double receivedBefore = window.provider.receivedBytes();
    // Handshake times are whole seconds: the next one must be able to differ.
    QTRY_VERIFY(QDateTime::currentSecsSinceEpoch() > before.toSecsSinceEpoch());

    QList<VpnStage> stages;
    connect(&window.provider, &VpnProvider::changed, this, [&stages, &window] {
        if (stages.value(stages.size() - 1, VpnStage::connected) != window.provider.stage())
            stages.append(window.provider.stage());
    });
    if (change == u"resume"_s)
        Q_EMIT m_logind.PrepareForSleep(false);
    else
        QVERIFY(ip({u"route"_s, u"replace"_s, u"default"_s, u"via"_s, u"192.0.2.253"_s}));

    QTRY_VERIFY_WITH_TIMEOUT(window.provider.latestHandshake() > before, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(window.provider.stage(), VpnStage::connected, 15000);
    QCOMPARE(stages, (QList<VpnStage>{VpnStage::reconnect, VpnStage::connected}));
    // The new session carries traffic, and the figures go on from where they were.
    QVERIFY(echoes("after the renewal\n"));
    QVERIFY2(window.provider.receivedBytes() >= receivedBefore,
             qPrintable(QString::number(window.provider.receivedBytes())));

    QVERIFY(!run(window.provider.disconnect()));
    QTRY_VERIFY_WITH_TIMEOUT(!QNetworkInterface::interfaceFromName(kInterface).isValid(), 30000);
}

int main(int argc, char **argv)
{
    return namespaceTestMain<E2eReconnectTest>(argc, argv);
}

#include "test_e2e_reconnect.moc"
