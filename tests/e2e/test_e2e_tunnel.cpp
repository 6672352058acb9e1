// End-to-end tests of the Linux tunnel: the program's tunnel stack
// (VpnProvider over VpnService over WgQuickTunnel) brings a real WireGuard
// tunnel up to a wireguard-go peer in another network namespace.
//
// The executable plays three parts. Started by CTest it is the supervisor: as
// root it builds the namespaces (NetnsFixture), runs itself inside the client
// namespace for the tests, and tears everything down afterwards; otherwise it
// reports the tests as skipped. With --echo-server it is the TCP listener on
// the peer's tunnel address.

#include "console.h"
#include "netns_fixture.h"
#include "test_vpn_helpers.h"
#include "vpn_provider.h"
#include "vpn_service.h"
#include "wg_quick_tunnel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <csignal>
#include <cstdio>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace vpntest;

namespace {

// Every check of the tunnel's presence (interfaceUp, wg show, ip link del) goes by this name, and
// the tests look for the written configuration at run/rozizar.conf under the runtime directory.
const QString kInterface = u"rozizar"_s;
// The live peer; tests that expect a handshake and stage connected use this endpoint.
const QString kPeerEndpoint = u"192.0.2.2:51820"_s;
// The peer's host, but a port nobody answers on.
const QString kSilentEndpoint = u"192.0.2.2:51999"_s;
// The peer's address inside the tunnel: the echo listener binds here, config() also writes it as
// the DNS server, and the resolv.conf checks look for it.
const QString kPeerTunnelAddress = u"10.123.0.1"_s;
constexpr quint16 kEchoPort = 7777;

// ok is true only when the tool finished in time, exited normally and returned 0; text holds
// standard output and error together, trimmed.
struct Output {
    bool ok = false;
    QString text;
};

// Channels are merged so a failing tool's complaint lands in text; a tool still running after 30 s
// counts as failed.
Output runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    return {finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromLocal8Bit(process.readAll()).trimmed()};
}

bool interfaceUp()
{
    return QNetworkInterface::interfaceFromName(kInterface).isValid();
}

// wg prints one line per peer as key, tab, Unix seconds of the last handshake. With the single
// peer here, "k\t1234" splits into two fields and gives 1234. A failed call, a missing interface
// or any other shape gives 0, which is also what wg reports before the first handshake.
qint64 latestHandshake()
{
    const Output show = runTool(u"wg"_s, {u"show"_s, kInterface, u"latest-handshakes"_s});
    const QStringList fields = show.text.split(u'\t');
    return show.ok && fields.size() == 2 ? fields[1].toLongLong() : 0;
}

// An unreadable file gives an empty string, so contains() checks simply fail instead of aborting.
QString resolvConf()
{
    QFile file(u"/etc/resolv.conf"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Only the permission bits are kept; a failed stat gives 0, so a missing file never matches an
// expected mode such as 0600.
mode_t modeOf(const QString &path)
{
    struct stat info {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The program's tunnel stack as the wiring builds it, over the real component.
struct Client {
    // Members are built in declaration order: the tunnel before the service that takes ownership
    // of it, the provider over the service, and the spy on the service before provider.init()
    // runs, so stages emitted from init onward are recorded.
    explicit Client(WgQuickTunnel::Options options)
        : tunnel(new WgQuickTunnel(std::move(options)))
        , service(std::unique_ptr<TunnelComponent>(tunnel))
        , provider(service)
        , stages(&service, &VpnService::stageStream)
    {
        provider.init();
    }

    // Ownership passes to service as a unique_ptr; this raw pointer only lets a test reach the
    // component.
    WgQuickTunnel *tunnel;
    VpnService service;
    VpnProvider provider;
    // One entry per stageStream emission; stagesOf turns them into a list of stages.
    QSignalSpy stages;
};

} // namespace

class E2eTunnelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void connectsCarriesTrafficAndDisconnects();
    void idleTunnelWithoutKeepaliveStaysConnected();
    void silentPeerUnderTrafficReconnectsAndRecovers();
    void silentPeerStaysConnecting();
    void refusesHookKeysWithoutRunningAnything_data();
    void refusesHookKeysWithoutRunningAnything();
    void withoutRootAccessIsDenied();
    void toolFailureIsOneShortSentence();
    void disconnectDuringStartWaitsForIt();
    void takesOverATunnelLeftUp();
    void vanishedInterfaceReportsDisconnected();

private:
    QString config(const QString &endpoint, const QString &allowedIps, const QString &extra = {},
                   bool keepalive = true) const;
    // A fresh runtime directory per test plus a 250 ms poll, so stage changes show up well within
    // the test timeouts.
    WgQuickTunnel::Options options() const;

    QString m_clientKey;
    QString m_peerKey;
    std::unique_ptr<QTemporaryDir> m_home;
};

void E2eTunnelTest::initTestCase()
{
    m_clientKey = qEnvironmentVariable("KORVI_E2E_CLIENT_KEY");
    m_peerKey = qEnvironmentVariable("KORVI_E2E_PEER_PUBLIC_KEY");
    // Both keys come from the namespace fixture; run outside it the whole test case fails here
    // instead of each test failing on a bad config.
    QVERIFY2(!m_clientKey.isEmpty() && !m_peerKey.isEmpty(), "started without the namespace fixture");
}

void E2eTunnelTest::init()
{
    // A new temporary home per test, so one test's config file or directory modes never affect the
    // next.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

void E2eTunnelTest::cleanup()
{
    // A failed test must not leave its tunnel to the next one.
    if (interfaceUp())
        runTool(u"ip"_s, {u"link"_s, u"del"_s, kInterface});
    // Dropping the temporary directory removes the runtime directory and anything left in it.
    m_home.reset();
}

QString E2eTunnelTest::config(const QString &endpoint, const QString &allowedIps, const QString &extra,
                              bool keepalive) const
{
    return u"[Interface]\nPrivateKey = "_s + m_clientKey + u"\nAddress = 10.123.0.2/32\nDNS = "_s + kPeerTunnelAddress
        + u"\n"_s + extra + u"\n[Peer]\nPublicKey = "_s + m_peerKey + u"\nEndpoint = "_s + endpoint
        + u"\nAllowedIPs = "_s + allowedIps + (keepalive ? u"\nPersistentKeepalive = 25"_s : QString());
}

WgQuickTunnel::Options E2eTunnelTest::options() const
{
    WgQuickTunnel::Options options;
    options.runtimeDir = m_home->filePath(u"run"_s);
    options.pollInterval = 250ms;
    return options;
}

void E2eTunnelTest::connectsCarriesTrafficAndDisconnects()
{
    Client client(options());
    const QString configFile = m_home->filePath(u"run/rozizar.conf"_s);

    // A full tunnel, as the servers deliver it.
    QVERIFY(!run(client.provider.connect(serverWithConfig(config(kPeerEndpoint, u"0.0.0.0/0, ::/0"_s)))));
    QVERIFY(interfaceUp());
    // The written configuration holds the private key, so only its owner may read it, and the
    // directory holding it is closed to others as well.
    QCOMPARE(modeOf(configFile), mode_t(0600));
    QCOMPARE(modeOf(m_home->filePath(u"run"_s)), mode_t(0700));

    QTRY_COMPARE_WITH_TIMEOUT(client.provider.stage(), VpnStage::connected, 30000);
    QVERIFY(latestHandshake() > 0);
    QVERIFY(client.provider.errorMessage().isEmpty());

    // The service's DNS line landed in this namespace's resolv.conf.
    QVERIFY2(resolvConf().contains(u"nameserver "_s + kPeerTunnelAddress), qPrintable(resolvConf()));

    // Traffic to the peer's tunnel address takes the tunnel.
    const Output route = runTool(u"ip"_s, {u"route"_s, u"get"_s, kPeerTunnelAddress});
    QVERIFY2(route.text.contains(u"dev rozizar"_s), qPrintable(route.text));
    QTcpSocket socket;
    socket.connectToHost(kPeerTunnelAddress, kEchoPort);
    QVERIFY2(socket.waitForConnected(10000), qPrintable(socket.errorString()));
    socket.write("through the tunnel\n");
    QByteArray echoed;
    while (echoed.size() < 19 && socket.waitForReadyRead(10000))
        echoed += socket.readAll();
    QCOMPARE(echoed, QByteArray("through the tunnel\n"));
    socket.close();

    // After a disconnect nothing is left: no interface, no config file, no DNS line, and the
    // elapsed time back at 0.
    QVERIFY(!run(client.provider.disconnect()));
    QCOMPARE(client.provider.stage(), VpnStage::disconnected);
    QVERIFY(!client.provider.isBusy());
    QCOMPARE(client.provider.elapsed(), 0);
    QVERIFY(!interfaceUp());
    QVERIFY(!QFile::exists(configFile));
    QVERIFY(!resolvConf().contains(kPeerTunnelAddress));

    const QList<VpnStage> stages = stagesOf(client.stages);
    QVERIFY(stages.contains(VpnStage::connected));
    // QTRY because the final disconnected emission may arrive after disconnect() has returned.
    QTRY_COMPARE(stagesOf(client.stages).last(), VpnStage::disconnected);
}

void E2eTunnelTest::idleTunnelWithoutKeepaliveStaysConnected()
{
    WgQuickTunnel::Options shortLived = options();
    // Two seconds so the handshake goes stale within the six-second wait below.
    shortLived.staleHandshake = 2s;
    Client client(shortLived);

    QVERIFY(!run(client.provider.connect(serverWithConfig(config(kPeerEndpoint, u"10.123.0.0/24"_s, {}, false)))));
    // Without keepalives the first packet makes the handshake.
    QUdpSocket first;
    first.writeDatagram("hello", QHostAddress(kPeerTunnelAddress), 9);
    QTRY_COMPARE_WITH_TIMEOUT(client.provider.stage(), VpnStage::connected, 30000);
    // No traffic, no keepalive: the handshake goes stale, nothing is wrong.
    QTest::qWait(6000);
    // Proves the stale threshold really passed, so staying connected is the tunnel's choice and
    // not a matter of timing.
    QVERIFY(QDateTime::currentSecsSinceEpoch() - latestHandshake() > 2);
    QCOMPARE(client.provider.stage(), VpnStage::connected);
    QVERIFY(!stagesOf(client.stages).contains(VpnStage::reconnect));

    QVERIFY(!run(client.provider.disconnect()));
    QVERIFY(!interfaceUp());
}

void E2eTunnelTest::silentPeerUnderTrafficReconnectsAndRecovers()
{
    WgQuickTunnel::Options shortLived = options();
    shortLived.staleHandshake = 2s;
    Client client(shortLived);
    QVERIFY(!run(client.provider.connect(serverWithConfig(config(kPeerEndpoint, u"10.123.0.0/24"_s, {}, false)))));

    // Datagrams into the tunnel; a live peer answers each with an ICMP error.
    QUdpSocket traffic;
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, &traffic,
                     [&traffic] { traffic.writeDatagram("ping", QHostAddress(kPeerTunnelAddress), 9); });
    // A datagram every 100 ms keeps traffic flowing, which is what turns a stale handshake into a
    // reconnect here.
    sender.start(100);
    QTRY_COMPARE_WITH_TIMEOUT(client.provider.stage(), VpnStage::connected, 30000);

    const pid_t peer = qEnvironmentVariable("KORVI_E2E_PEER_PID").toInt();
    QVERIFY(peer > 0);
    // SIGSTOP freezes the peer process so it answers nothing; the guard sends SIGCONT if a check
    // fails first, so later tests do not meet a frozen peer.
    QVERIFY(::kill(peer, SIGSTOP) == 0);
    auto resume = qScopeGuard([peer] { ::kill(peer, SIGCONT); });
    QTRY_COMPARE_WITH_TIMEOUT(client.provider.stage(), VpnStage::reconnect, 20000);
    // The count goes on through the outage.
    QVERIFY(client.provider.elapsed() > 0);

    // The guard is dismissed and the peer resumed by hand so that the result of kill is checked.
    resume.dismiss();
    QVERIFY(::kill(peer, SIGCONT) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(client.provider.stage(), VpnStage::connected, 40000);
    sender.stop();

    QVERIFY(!run(client.provider.disconnect()));
    QVERIFY(!interfaceUp());
}

void E2eTunnelTest::silentPeerStaysConnecting()
{
    Client client(options());

    // The interface comes up without any answer from the peer, so connect succeeds while no
    // handshake ever completes.
    QVERIFY(!run(client.provider.connect(serverWithConfig(config(kSilentEndpoint, u"10.123.0.0/24"_s)))));
    QVERIFY(interfaceUp());
    QTRY_COMPARE(client.provider.stage(), VpnStage::connecting);
    // Several polls and a handshake attempt pass without an answer.
    QTest::qWait(3000);
    QCOMPARE(client.provider.stage(), VpnStage::connecting);
    QCOMPARE(latestHandshake(), 0);
    QVERIFY(!stagesOf(client.stages).contains(VpnStage::connected));

    QVERIFY(!run(client.provider.disconnect()));
    QVERIFY(!interfaceUp());
}

void E2eTunnelTest::refusesHookKeysWithoutRunningAnything_data()
{
    // key is the name the refusal must cite; line is the spelling put into the config.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line");
    QTest::newRow("PostUp") << u"PostUp"_s << u"PostUp = touch %1"_s;
    // Lower case with no spaces, and below with leading blanks: each spelling must be refused and
    // reported by the key's usual name.
    QTest::newRow("PreUp") << u"PreUp"_s << u"preup=touch %1"_s;
    QTest::newRow("PostDown") << u"PostDown"_s << u"  PostDown = touch %1"_s;
}

void E2eTunnelTest::refusesHookKeysWithoutRunningAnything()
{
    QFETCH(QString, key);
    QFETCH(QString, line);
    // The hook would create this file, so its absence shows that nothing ran.
    const QString marker = m_home->filePath(u"hook-ran"_s);
    Client client(options());

    const auto failure =
        run(client.provider.connect(serverWithConfig(config(kPeerEndpoint, u"10.123.0.0/24"_s, line.arg(marker)))));
    const QString message = vpnMessage(failure);
    QVERIFY2(message.startsWith(u"Failed to start VPN: The configuration was refused: "_s), qPrintable(message));
    QVERIFY2(message.contains(u"sets "_s + key), qPrintable(message));
    QCOMPARE(client.provider.errorMessage(), message);
    QCOMPARE(client.provider.stage(), VpnStage::disconnected);

    QVERIFY(!QFile::exists(marker));
    QVERIFY(!interfaceUp());
    // The refusal happens before any config file is written.
    QVERIFY(!QFile::exists(m_home->filePath(u"run/rozizar.conf"_s)));
}

void E2eTunnelTest::withoutRootAccessIsDenied()
{
    Client client(options());

    // Only this connect runs without root rights; the guard brings root back if an early return
    // happens before the explicit restore.
    QVERIFY(::seteuid(65534) == 0);
    auto restore = qScopeGuard([] { QVERIFY(::seteuid(0) == 0); });
    const auto failure = run(client.provider.connect(serverWithConfig(config(kPeerEndpoint, u"10.123.0.0/24"_s))));
    restore.dismiss();
    QVERIFY(::seteuid(0) == 0);

    QCOMPARE(vpnMessage(failure), kAdminMessage);
    QCOMPARE(client.provider.errorMessage(), kAdminMessage);
    QVERIFY(!interfaceUp());
    // QTRY waits for the third emission, which may come after connect has returned.
    QTRY_VERIFY(client.stages.count() >= 3);
    QCOMPARE(stagesOf(client.stages),
             (QList<VpnStage>{VpnStage::connecting, VpnStage::disconnected, VpnStage::disconnected}));
}

void E2eTunnelTest::toolFailureIsOneShortSentence()
{
    // A key of the right form for the check but not for wg: wg-quick itself
    // refuses it and echoes it back.
    const QString badKey = u"Rk2vNq8TzHwYc4LmPd7SbJ0+dummysecret+notrealone="_s;
    QString text = config(kPeerEndpoint, u"10.123.0.0/24"_s);
    text.replace(m_clientKey, badKey);
    Client client(options());
    QStringList lines;
    // Collects every console line so the test can check both the tool's output and the masking of
    // the key.
    ScopedConsoleSink console([&lines](const QString &line) { lines << line; });

    const auto failure = run(client.provider.connect(serverWithConfig(text)));
    QCOMPARE(vpnMessage(failure),
             u"Failed to start VPN: wg-quick could not bring the tunnel up: Key is not the correct length or format."_s);
    QCOMPARE(client.provider.errorMessage(), vpnMessage(failure));
    QVERIFY(!interfaceUp());
    // The whole output is on the console, the key masked.
    const QStringList tool = lines.filter(u"wg-quick up failed"_s);
    // Exactly one console line reports the failure, and it carries the tool's own command echo.
    QCOMPARE(tool.size(), 1);
    QVERIFY2(tool.first().contains(u"[#] ip link add"_s), qPrintable(tool.first()));
    for (const QString &line : std::as_const(lines))
        QVERIFY2(!line.contains(u"dummysecret"_s), qPrintable(line));
}

void E2eTunnelTest::disconnectDuringStartWaitsForIt()
{
    Client client(options());
    // Not awaited, so the disconnect below is issued while the start is still under way; both must
    // finish without error.
    auto connecting = client.provider.connect(serverWithConfig(config(kPeerEndpoint, u"10.123.0.0/24"_s)));
    QTRY_COMPARE(client.provider.stage(), VpnStage::connecting);
    auto disconnecting = client.provider.disconnect();

    QVERIFY(!run(std::move(connecting)));
    QVERIFY(!run(std::move(disconnecting)));
    QCOMPARE(client.provider.stage(), VpnStage::disconnected);
    QVERIFY(!client.provider.isBusy());
    QVERIFY(!interfaceUp());
    QVERIFY(!QFile::exists(m_home->filePath(u"run/rozizar.conf"_s)));
}

void E2eTunnelTest::takesOverATunnelLeftUp()
{
    {
        // The earlier client is destroyed at the end of this scope without disconnecting, leaving
        // the tunnel up.
        Client earlier(options());
        QVERIFY(!run(earlier.provider.connect(serverWithConfig(config(kPeerEndpoint, u"10.123.0.0/24"_s)))));
        QTRY_COMPARE_WITH_TIMEOUT(earlier.provider.stage(), VpnStage::connected, 30000);
        // The window goes away without stopping the tunnel.
    }
    QVERIFY(interfaceUp());
    // Three seconds pass, so an elapsed time of at least 3 shows the count runs from the tunnel's
    // start, not from the new client's creation.
    QTest::qWait(3000);

    // A new window sees the live tunnel and the time since it came up.
    Client later(options());
    QTRY_COMPARE_WITH_TIMEOUT(later.provider.stage(), VpnStage::connected, 30000);
    QVERIFY2(later.provider.elapsed() >= 3, qPrintable(QString::number(later.provider.elapsed())));
    QCOMPARE(stagesOf(later.stages).first(), VpnStage::connecting);
    // The button now disconnects.
    QVERIFY(!run(later.provider.disconnect()));
    QVERIFY(!interfaceUp());
    QVERIFY(!QFile::exists(m_home->filePath(u"run/rozizar.conf"_s)));
}

void E2eTunnelTest::vanishedInterfaceReportsDisconnected()
{
    Client client(options());
    QVERIFY(!run(client.provider.connect(serverWithConfig(config(kPeerEndpoint, u"10.123.0.0/24"_s)))));
    QTRY_COMPARE_WITH_TIMEOUT(client.provider.stage(), VpnStage::connected, 30000);

    // The interface is removed behind the component's back; polling must notice it within 10 s and
    // clean up the config file.
    QVERIFY(runTool(u"ip"_s, {u"link"_s, u"del"_s, kInterface}).ok);
    QTRY_COMPARE_WITH_TIMEOUT(client.provider.stage(), VpnStage::disconnected, 10000);
    QVERIFY(!QFile::exists(m_home->filePath(u"run/rozizar.conf"_s)));
    // A disconnect after the tunnel vanished still succeeds.
    QVERIFY(!run(client.provider.disconnect()));
}

int main(int argc, char **argv)
{
    return namespaceTestMain<E2eTunnelTest>(argc, argv);
}

#include "test_e2e_tunnel.moc"
