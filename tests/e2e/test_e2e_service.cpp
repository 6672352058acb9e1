// End-to-end tests of the tunnel service: korvi-tunneld as root on a private
// system bus with polkitd, in the client namespace of the tunnel tests, and
// its clients as unprivileged users: "nobody", whom a polkit rule lets manage
// the tunnel, and "daemon", whom nothing does.
//
// The executable plays several parts: the supervisor (as CTest starts it), the
// tests inside the client namespace, the TCP echo listener on the peer, and
// with --client the unprivileged client, which runs the window's tunnel stack
// (VpnProvider over VpnService over DbusTunnel) for one command.

#include "bus_world.h"
#include "clear_packet_capture.h"
#include "dbus_tunnel.h"
#include "netns_fixture.h"
#include "service_window.h"
#include "test_vpn_helpers.h"
#include "tunnel_bus_api.h"
#include "vpn_provider.h"
#include "vpn_service.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <cstdio>
#include <memory>
#include <pwd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace vpntest;

namespace {

const QString kInterface = u"rozizar"_s;
const QString kPeerTunnelAddress = u"10.123.0.1"_s;
constexpr quint16 kEchoPort = 7777;

bool interfaceUp()
{
    return QNetworkInterface::interfaceFromName(kInterface).isValid();
}

// Traffic that would leave in the clear: UDP and a TCP connect to the peer's
// address on the link, outside the tunnel.
void sendOutsideTheTunnel()
{
    QUdpSocket udp;
    for (int i = 0; i < 3; ++i)
        udp.writeDatagram("clear", QHostAddress(u"192.0.2.2"_s), 9);
    QTcpSocket tcp;
    tcp.connectToHost(u"192.0.2.2"_s, 80);
    tcp.waitForConnected(500);
}

struct ClientRun {
    int exitCode = -1;
    QString output;
};

} // namespace

class E2eServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void grantedUserConnectsThroughTheService();
    void otherUserIsRefusedAndNothingChanges();
    void hookSentStraightOverTheBusIsRefused();
    void windowFollowsAServiceRestart();
    void droppedTunnelLetsNothingOutUntilDisconnect();

private:
    // Runs this program as `user` for one client command.
    ClientRun asUser(const QString &user, const QStringList &command);
    // Runs `program` as `user`; standard error stays apart.
    ClientRun runAs(const QString &user, const QString &program, const QStringList &arguments,
                    QProcess::ProcessChannelMode channels);
    QString config() const;
    QDBusConnection bus() const;

    std::unique_ptr<BusWorld> m_world;
    QString m_configFile;
};

void E2eServiceTest::initTestCase()
{
    m_world = std::make_unique<BusWorld>(QStringLiteral(KORVI_TUNNELD_PROGRAM), u"nobody"_s);
    try {
        m_world->setUp();
    } catch (const std::exception &failure) {
        QFAIL(failure.what());
    }
    // The client reads the configuration it sends from a file of its own.
    m_configFile = m_world->folder() + u"/client.conf"_s;
    QFile file(m_configFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(config().toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
}

void E2eServiceTest::cleanup()
{
    // A failed test must not leave its tunnel to the next one.
    if (interfaceUp())
        QProcess::execute(u"ip"_s, {u"link"_s, u"del"_s, kInterface});
    QProcess::execute(u"nft"_s, {u"delete"_s, u"table"_s, u"inet"_s, u"korvi_killswitch"_s});
}

QString E2eServiceTest::config() const
{
    return u"[Interface]\nPrivateKey = "_s + qEnvironmentVariable("KORVI_E2E_CLIENT_KEY")
        + u"\nAddress = 10.123.0.2/32\n\n[Peer]\nPublicKey = "_s + qEnvironmentVariable("KORVI_E2E_PEER_PUBLIC_KEY")
        + u"\nEndpoint = 192.0.2.2:51820\nAllowedIPs = 10.123.0.0/24\nPersistentKeepalive = 25"_s;
}

QDBusConnection E2eServiceTest::bus() const
{
    return QDBusConnection::connectToBus(m_world->busAddress(), u"korvi-e2e-window"_s);
}

ClientRun E2eServiceTest::asUser(const QString &user, const QStringList &command)
{
    return runAs(user, QCoreApplication::applicationFilePath(), QStringList{u"--client"_s} + command,
                 QProcess::MergedChannels);
}

ClientRun E2eServiceTest::runAs(const QString &user, const QString &program, const QStringList &arguments,
                                QProcess::ProcessChannelMode channels)
{
    const passwd *account = ::getpwnam(user.toLocal8Bit().constData());
    if (!account)
        return {-1, u"no user "_s + user};
    QProcess client;
    client.setProcessEnvironment(m_world->clientEnvironment());
    client.setProcessChannelMode(channels);
    client.start(u"setpriv"_s, QStringList{u"--reuid="_s + QString::number(account->pw_uid),
                                           u"--regid="_s + QString::number(account->pw_gid), u"--clear-groups"_s,
                                           program}
                                   + arguments);
    if (!client.waitForFinished(60000)) {
        client.kill();
        client.waitForFinished();
    }
    return {client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1,
            QString::fromLocal8Bit(client.readAll()).trimmed()};
}

void E2eServiceTest::grantedUserConnectsThroughTheService()
{
    const ClientRun connect = asUser(u"nobody"_s, {u"connect"_s, m_configFile});
    QVERIFY2(connect.exitCode == 0, qPrintable(connect.output));
    QVERIFY(interfaceUp());

    // The state reads back through the bus, for anyone.
    const ClientRun state = asUser(u"daemon"_s, {u"state"_s});
    QVERIFY2(state.output.contains(u"Stage=connected"_s), qPrintable(state.output));
    QVERIFY2(state.output.contains(u"InterfaceName=rozizar"_s), qPrintable(state.output));
    QVERIFY2(!state.output.contains(u"ConnectedSince=0"_s), qPrintable(state.output));

    // Traffic takes the tunnel.
    QTcpSocket socket;
    socket.connectToHost(kPeerTunnelAddress, kEchoPort);
    QVERIFY2(socket.waitForConnected(10000), qPrintable(socket.errorString()));
    socket.write("through the service\n");
    QByteArray echoed;
    while (echoed.size() < 20 && socket.waitForReadyRead(10000))
        echoed += socket.readAll();
    QCOMPARE(echoed, QByteArray("through the service\n"));
    socket.close();
    // The figures follow: bytes both ways, a handshake.
    const ClientRun figures = asUser(u"nobody"_s, {u"state"_s});
    QVERIFY2(!figures.output.contains(u"ReceivedBytes=0"_s), qPrintable(figures.output));
    QVERIFY2(!figures.output.contains(u"LatestHandshake=0"_s), qPrintable(figures.output));

    // The command line, a process of its own, reads the tunnel the service
    // runs before it answers.
    const ClientRun cli = runAs(u"daemon"_s, QStringLiteral(KORVI_PROGRAM), {u"status"_s, u"--json"_s},
                                QProcess::SeparateChannels);
    QVERIFY2(cli.exitCode == 0, qPrintable(cli.output));
    const QJsonObject status = QJsonDocument::fromJson(cli.output.toUtf8()).object();
    QCOMPARE(status[u"stage"_s].toString(), u"connected"_s);
    QVERIFY2(!status[u"connected_since"_s].isNull(), qPrintable(cli.output));
    QVERIFY2(!status[u"latest_handshake_age"_s].isNull(), qPrintable(cli.output));
    QVERIFY2(status[u"received_bytes"_s].toInteger() > 0, qPrintable(cli.output));

    const ClientRun disconnect = asUser(u"nobody"_s, {u"disconnect"_s});
    QVERIFY2(disconnect.exitCode == 0, qPrintable(disconnect.output));
    QVERIFY(!interfaceUp());
}

void E2eServiceTest::otherUserIsRefusedAndNothingChanges()
{
    const ClientRun connect = asUser(u"daemon"_s, {u"connect"_s, m_configFile});
    QCOMPARE(connect.exitCode, 1);
    // The window answers it as a lack of rights.
    QVERIFY2(connect.output.contains(u"kind=adminRequired"_s), qPrintable(connect.output));
    QVERIFY(!interfaceUp());
    const ClientRun state = asUser(u"daemon"_s, {u"state"_s});
    QVERIFY2(state.output.contains(u"Stage=disconnected"_s), qPrintable(state.output));

    // Nor may it take down a tunnel the granted user brought up.
    QCOMPARE(asUser(u"nobody"_s, {u"connect"_s, m_configFile}).exitCode, 0);
    const ClientRun raw = asUser(u"daemon"_s, {u"raw-disconnect"_s});
    QVERIFY2(raw.output.contains(TunnelBus::kErrorNotAuthorized), qPrintable(raw.output));
    QVERIFY(interfaceUp());
    QCOMPARE(asUser(u"nobody"_s, {u"disconnect"_s}).exitCode, 0);
    QVERIFY(!interfaceUp());
}

void E2eServiceTest::hookSentStraightOverTheBusIsRefused()
{
    const QString marker = m_world->folder() + u"/hook-ran"_s;
    const ClientRun raw = asUser(u"nobody"_s, {u"raw-connect"_s, config() + u"\nPostUp = touch "_s + marker});
    QVERIFY2(raw.output.contains(TunnelBus::kErrorInvalidConfig), qPrintable(raw.output));
    QVERIFY2(raw.output.contains(u"PostUp"_s), qPrintable(raw.output));
    QVERIFY(!QFile::exists(marker));
    QVERIFY(!interfaceUp());
    // Malformed calls get errors, and the service goes on.
    const ClientRun wrongType = asUser(u"nobody"_s, {u"raw-wrong-type"_s});
    QVERIFY2(wrongType.output.contains(u"error=org.freedesktop.DBus.Error"_s), qPrintable(wrongType.output));
    const ClientRun huge = asUser(u"nobody"_s, {u"raw-huge"_s});
    QVERIFY2(huge.output.contains(TunnelBus::kErrorInvalidConfig), qPrintable(huge.output.left(200)));
    QVERIFY2(asUser(u"daemon"_s, {u"state"_s}).output.contains(u"Stage=disconnected"_s), "the service is gone");
}

void E2eServiceTest::windowFollowsAServiceRestart()
{
    QDBusConnection connection = bus();
    auto closeBus = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"korvi-e2e-window"_s); });
    {
        ServiceWindow window(connection);
        QCOMPARE(asUser(u"nobody"_s, {u"connect"_s, m_configFile}).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(window.provider.stage(), VpnStage::connected, 30000);

        // A restart of the service (a package upgrade) leaves the tunnel up;
        // the window shows it down while the service is away, and the live
        // state, with the time since it came up, once it is back.
        QTest::qWait(2000);
        m_world->stopService();
        QTRY_COMPARE_WITH_TIMEOUT(window.provider.stage(), VpnStage::disconnected, 10000);
        QVERIFY(interfaceUp());
        m_world->startService();
        QTRY_COMPARE_WITH_TIMEOUT(window.provider.stage(), VpnStage::connected, 30000);
        QVERIFY2(window.provider.elapsed() >= 2, qPrintable(QString::number(window.provider.elapsed())));
    }
    // A new window finds it the same way.
    ServiceWindow reopened(connection);
    QTRY_COMPARE_WITH_TIMEOUT(reopened.provider.stage(), VpnStage::connected, 30000);
    QVERIFY(reopened.provider.elapsed() >= 2);
    QCOMPARE(asUser(u"nobody"_s, {u"disconnect"_s}).exitCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(reopened.provider.stage(), VpnStage::disconnected, 10000);
    QVERIFY(!interfaceUp());
}

void E2eServiceTest::droppedTunnelLetsNothingOutUntilDisconnect()
{
    QCOMPARE(asUser(u"nobody"_s, {u"raw-block"_s, u"on"_s}).output, u"ok"_s);
    const ClientRun connect = asUser(u"nobody"_s, {u"connect"_s, m_configFile});
    QVERIFY2(connect.exitCode == 0, qPrintable(connect.output));
    QVERIFY(asUser(u"daemon"_s, {u"state"_s}).output.contains(u"TrafficBlocked=true"_s));

    ClearPacketCapture capture(qEnvironmentVariable("KORVI_E2E_CLIENT_VETH"), 51820);
    QVERIFY(capture.isOpen());
    // The tunnel vanishes behind the service's back.
    QCOMPARE(QProcess::execute(u"ip"_s, {u"link"_s, u"del"_s, kInterface}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(asUser(u"daemon"_s, {u"state"_s}).output.contains(u"Stage=disconnected"_s), 10000);
    sendOutsideTheTunnel();
    QTest::qWait(1000);
    QCOMPARE(capture.clearPackets(), 0);
    QVERIFY(asUser(u"daemon"_s, {u"state"_s}).output.contains(u"TrafficBlocked=true"_s));

    // The user's disconnect lifts the block.
    QCOMPARE(asUser(u"nobody"_s, {u"raw-disconnect"_s}).output, u"ok"_s);
    QVERIFY(asUser(u"daemon"_s, {u"state"_s}).output.contains(u"TrafficBlocked=false"_s));
    sendOutsideTheTunnel();
    QTRY_VERIFY_WITH_TIMEOUT(capture.clearPackets() > 0, 5000);
    QCOMPARE(asUser(u"nobody"_s, {u"raw-block"_s, u"off"_s}).output, u"ok"_s);
}

namespace {

// One command of an unprivileged client, on the bus in DBUS_SYSTEM_BUS_ADDRESS.
// Prints what it saw; exit code 0 when the command did what it asked.
int runClient(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(2);
    const QString command = args.value(0);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::printf("error=no system bus\n");
        return 2;
    }
    const auto rawCall = [&bus](const QString &method, const QVariantList &arguments) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(TunnelBus::kService, TunnelBus::kPath, TunnelBus::kInterface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = bus.call(call, QDBus::Block, 60000);
        std::printf("%s\n", reply.type() == QDBusMessage::ErrorMessage
                                ? qPrintable(u"error="_s + reply.errorName() + u" "_s + reply.errorMessage())
                                : "ok");
        return reply.type() == QDBusMessage::ErrorMessage ? 1 : 0;
    };
    if (command == u"raw-connect"_s)
        return rawCall(u"Connect"_s, {args.value(1)});
    if (command == u"raw-disconnect"_s)
        return rawCall(u"Disconnect"_s, {});
    if (command == u"raw-block"_s)
        return rawCall(u"SetBlockWhenDisconnected"_s, {args.value(1) == u"on"_s});
    if (command == u"raw-wrong-type"_s)
        return rawCall(u"Connect"_s, {42});
    if (command == u"raw-huge"_s)
        return rawCall(u"Connect"_s, {QString(1 << 20, u'x')});
    if (command == u"state"_s) {
        const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(TunnelBus::kService, TunnelBus::kPath,
                                                                           u"org.freedesktop.DBus.Properties"_s,
                                                                           u"GetAll"_s)
                                            << TunnelBus::kInterface);
        const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        for (auto property = properties.cbegin(); property != properties.cend(); ++property)
            std::printf("%s=%s\n", qPrintable(property.key()), qPrintable(property.value().toString()));
        return properties.isEmpty() ? 1 : 0;
    }

    ServiceWindow window(bus);
    QCoreApplication::processEvents();
    if (command == u"connect"_s) {
        QFile file(args.value(1));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        ServerModel server = serverWithConfig(QString::fromUtf8(file.readAll()));
        const auto failure = run(window.provider.connect(server));
        if (failure) {
            std::printf("error=%s\nkind=%s\n", qPrintable(vpnMessage(failure)),
                        vpnKind(failure) == VpnException::Kind::adminRequired ? "adminRequired" : "other");
            return 1;
        }
        const bool connected =
            QTest::qWaitFor([&window] { return window.provider.stage() == VpnStage::connected; }, 30000);
        std::printf("stage=%s\n", qPrintable(stageName(window.provider.stage())));
        return connected ? 0 : 1;
    }
    if (command == u"disconnect"_s) {
        // The window disconnects what it shows as connected.
        if (!QTest::qWaitFor([&window] { return window.provider.stage() == VpnStage::connected; }, 10000))
            std::printf("stage=%s before the disconnect\n", qPrintable(stageName(window.provider.stage())));
        run(window.provider.disconnect());
        const bool down = QTest::qWaitFor([] { return !interfaceUp(); }, 30000);
        std::printf("stage=%s\n", qPrintable(stageName(window.provider.stage())));
        return down ? 0 : 1;
    }
    std::printf("error=unknown command\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--client") == 0)
        return runClient(argc, argv);
    return namespaceTestMain<E2eServiceTest>(argc, argv);
}

#include "test_e2e_service.moc"
