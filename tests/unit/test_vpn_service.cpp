/*
 * Checks VpnService, which sits between a TunnelComponent and its callers. It maps component
 * stages to VpnStage values, rewrites the server's config with TunnelConfig::_optimizeConfig
 * before start, logs the config with the private key masked, turns start failures into
 * VpnException kinds and messages, runs component initialisation once with a retry after a
 * failure, and finishes every disconnect at disconnected. Each Rig wraps a SimulatedTunnel in a
 * service and records stageStream with a QSignalSpy, which is read back through stagesOf. Stages
 * are queued rather than emitted inside the reporting call, so tests wait for them with QTRY
 * macros or processEvents.
 */
#include "console.h"
#include "simulated_tunnel.h"
#include "test_vpn_helpers.h"
#include "tunnel_config.h"
#include "vpn_service.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace vpntest;
using Stage = TunnelComponent::Stage;

namespace {

// A full-tunnel config whose AllowedIPs cover every IPv4 address, so the optimiser inserts both
// public resolvers.
const QString kConfig = u"[Interface]\nPrivateKey = c2AbfyS7DQrovJ3lIq05yLJiV4drDG19\nAddress = 10.8.0.2/32\n\n"
                        u"[Peer]\nPublicKey = cGVlcg==\nEndpoint = 203.0.113.5:51820\nAllowedIPs = 0.0.0.0/0"_s;
// The PrivateKey value of kConfig, searched for in log lines and in the config handed to the
// component.
const QString kPrivateKey = u"c2AbfyS7DQrovJ3lIq05yLJiV4drDG19"_s;

// A service over a scripted component, with the stage channel recorded.
struct Rig {
    // The spy is attached in the constructor, before any init or connect, so it counts every stage
    // the service emits.
    explicit Rig(SimulatedTunnel::Script script = {})
        : tunnel(new SimulatedTunnel(std::move(script)))
        , service(std::unique_ptr<TunnelComponent>(tunnel))
        , stages(&service, &VpnService::stageStream)
    { }

    // Owned by the service through unique_ptr; kept here for scripting the tunnel and reading its
    // calls.
    SimulatedTunnel *tunnel;
    VpnService service;
    QSignalSpy stages;
};

} // namespace

class VpnServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mapsComponentStages_data();
    void mapsComponentStages();
    void optimizesConfig_data();
    void optimizesConfig();
    void classifiesStartFailures_data();
    void classifiesStartFailures();
    void emptyConfigFailsBeforeAnyStage();
    void connectHandsTheComponentTheAdjustedConfigAndMasksTheKey();
    void stagesArriveAfterTheEmittingCall();
    void failedConnectReachesTheCallerBeforeItsDisconnected();
    void initRunsOnceAndRetriesAfterAFailure();
    void initUnderWayIsNotAwaitedAgain();
    void failedInitInsideConnectDisconnectsAndIsRetried();
    void disconnectEndsDisconnectedEvenWhenStopFails_data();
    void disconnectEndsDisconnectedEvenWhenStopFails();
};

void VpnServiceTest::mapsComponentStages_data()
{
    QTest::addColumn<Stage>("reported");
    QTest::addColumn<VpnStage>("expected");
    QTest::newRow("connected") << Stage::connected << VpnStage::connected;
    QTest::newRow("connecting") << Stage::connecting << VpnStage::connecting;
    QTest::newRow("disconnecting") << Stage::disconnecting << VpnStage::disconnecting;
    QTest::newRow("disconnected") << Stage::disconnected << VpnStage::disconnected;
    // Several component stages collapse into one: waitingForConnection and noConnection both
    // become noConnection.
    QTest::newRow("waiting for connection") << Stage::waitingForConnection << VpnStage::noConnection;
    QTest::newRow("authenticating") << Stage::authenticating << VpnStage::authenticating;
    QTest::newRow("reconnecting") << Stage::reconnecting << VpnStage::reconnect;
    QTest::newRow("no connection") << Stage::noConnection << VpnStage::noConnection;
    // preparing reads as connecting and denied as disconnected, so a screen sees no separate stage
    // for either.
    QTest::newRow("preparing") << Stage::preparing << VpnStage::connecting;
    QTest::newRow("denied") << Stage::denied << VpnStage::disconnected;
    QTest::newRow("exiting") << Stage::exiting << VpnStage::exiting;
}

void VpnServiceTest::mapsComponentStages()
{
    QFETCH(Stage, reported);
    QFETCH(VpnStage, expected);
    Rig rig;
    // init comes first, since that is where the service subscribes to the component's reports.
    QVERIFY(!run(rig.service.init()));
    rig.tunnel->reportStage(reported);
    QTRY_COMPARE(rig.stages.count(), 1);
    QCOMPARE(stagesOf(rig.stages), QList<VpnStage>{expected});
}

void VpnServiceTest::optimizesConfig_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // With no DNS or MTU line, both go right after the [Interface] header, DNS first, and the rest
    // of the text is unchanged.
    QTest::newRow("assembled from separate fields")
        << u"[Interface]\nPrivateKey = k\nAddress = 10.0.0.2/32\n\n[Peer]\nPublicKey = p\nEndpoint = e:1\nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25"_s
        << u"[Interface]\nDNS = 1.1.1.1, 8.8.8.8\nMTU = 1360\nPrivateKey = k\nAddress = 10.0.0.2/32\n\n[Peer]\nPublicKey = p\nEndpoint = e:1\nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25"_s;
    // An existing DNS line gets the resolvers appended where it stands, and only MTU is inserted;
    // the second [Peer] supplies the full-tunnel route.
    QTest::newRow("DNS extended in place")
        << u"[Interface]\nPrivateKey = k\nDNS = 10.8.0.1\n[Peer]\nPublicKey = p\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s
        << u"[Interface]\nMTU = 1360\nPrivateKey = k\nDNS = 10.8.0.1, 1.1.1.1, 8.8.8.8\n[Peer]\nPublicKey = p\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s;
    // Keys match in any case; the line is rewritten with the key as DNS and spaced, and a resolver
    // already listed is appended again.
    QTest::newRow("DNS not de-duplicated, key in any case")
        << u"[Interface]\ndns=1.1.1.1\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s << u"[Interface]\nMTU = 1360\nDNS = 1.1.1.1, 1.1.1.1, 8.8.8.8\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s;
    // An existing MTU is left as it is, and only the DNS line is inserted.
    QTest::newRow("existing MTU kept") << u"[Interface]\nMTU = 1420\nPrivateKey = k\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s
                                       << u"[Interface]\nDNS = 1.1.1.1, 8.8.8.8\nMTU = 1420\nPrivateKey = k\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s;
    // A DNS line without '=' is kept as it is; with no peer here, MTU is the only insertion.
    QTest::newRow("dns line without equals counts and stays")
        << u"[Interface]\nDNSfromDhcp\nPrivateKey = k"_s << u"[Interface]\nMTU = 1360\nDNSfromDhcp\nPrivateKey = k"_s;
    // Only CRLF pairs become LF; a lone CR stays inside its line, and without an [Interface]
    // header nothing is inserted.
    QTest::newRow("no header, CRLF pairs become LF, lone CR stays")
        << u"[Peer]\r\nPublicKey = p\r\nNote = a\rb\r\nEndpoint = e:1\r"_s
        << u"[Peer]\nPublicKey = p\nNote = a\rb\nEndpoint = e:1\r"_s;
    QTest::newRow("interface section at the end")
        << u"[Interface]\nPrivateKey = k\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s << u"[Interface]\nDNS = 1.1.1.1, 8.8.8.8\nMTU = 1360\nPrivateKey = k\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s;
    // An [Interface] section after a [Peer] gets no MTU of its own, though its DNS line is still
    // extended.
    QTest::newRow("second interface section gets nothing inserted")
        << u"[Interface]\nPrivateKey = k\n[Peer]\nPublicKey = p\n[Interface]\nDNS = 9.9.9.9\nAddress = 10.1.0.2/32\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s
        << u"[Interface]\nDNS = 1.1.1.1, 8.8.8.8\nMTU = 1360\nPrivateKey = k\n[Peer]\nPublicKey = p\n[Interface]\nDNS = 9.9.9.9, 1.1.1.1, 8.8.8.8\nAddress = 10.1.0.2/32\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s;
    // Consecutive [Interface] headers before any [Peer] move the insertion point to the last of
    // them.
    QTest::newRow("repeated header moves the insertion point")
        << u"[Interface]\nA = 1\n[Interface]\nB = 2\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s
        << u"[Interface]\nA = 1\n[Interface]\nDNS = 1.1.1.1, 8.8.8.8\nMTU = 1360\nB = 2\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s;
    // Headers match in any case and keep their own case; other lines keep their indentation, while
    // the header and the DNS line are trimmed.
    QTest::newRow("indentation kept, header and DNS line trimmed")
        << u"  [interface]  \n  PrivateKey = k\n\t# comment\n   DNS = 10.0.0.1  \n\n[Peer]\n  PublicKey = p\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s
        << u"[interface]\nMTU = 1360\n  PrivateKey = k\n\t# comment\nDNS = 10.0.0.1, 1.1.1.1, 8.8.8.8\n\n[Peer]\n  PublicKey = p\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s;
    // A leading [Peer] does not stop insertion after the [Interface] header that follows it.
    QTest::newRow("peer section before the interface")
        << u"[Peer]\nPublicKey = p\n[Interface]\nPrivateKey = k\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s
        << u"[Peer]\nPublicKey = p\n[Interface]\nDNS = 1.1.1.1, 8.8.8.8\nMTU = 1360\nPrivateKey = k\n[Peer]\nAllowedIPs = 0.0.0.0/0"_s;
    // Empty input comes back empty.
    QTest::newRow("empty") << QString() << QString();
    // The public resolvers only where the tunnel carries them.
    QTest::newRow("split tunnel keeps its DNS line")
        << u"[Interface]\nDNS = 10.201.77.1\n[Peer]\nAllowedIPs = 10.201.77.0/24"_s
        << u"[Interface]\nMTU = 1360\nDNS = 10.201.77.1\n[Peer]\nAllowedIPs = 10.201.77.0/24"_s;
    // A peer that routes only private ranges gets no DNS line added, only MTU.
    QTest::newRow("split tunnel without DNS gets none")
        << u"[Interface]\nPrivateKey = k\n[Peer]\nAllowedIPs = 10.0.0.0/8, fd00::/8"_s
        << u"[Interface]\nMTU = 1360\nPrivateKey = k\n[Peer]\nAllowedIPs = 10.0.0.0/8, fd00::/8"_s;
    QTest::newRow("only the covered resolver")
        << u"[Interface]\nPrivateKey = k\n[Peer]\nAllowedIPs = 1.1.1.0/24 # cloud"_s
        << u"[Interface]\nDNS = 1.1.1.1\nMTU = 1360\nPrivateKey = k\n[Peer]\nAllowedIPs = 1.1.1.0/24 # cloud"_s;
    QTest::newRow("two halves cover the whole address space")
        << u"[Interface]\nDNS = 10.8.0.1\n[Peer]\nallowedips=0.0.0.0/1,128.0.0.0/1"_s
        << u"[Interface]\nMTU = 1360\nDNS = 10.8.0.1, 1.1.1.1, 8.8.8.8\n[Peer]\nallowedips=0.0.0.0/1,128.0.0.0/1"_s;
    // An IPv6 default route does not carry the IPv4 resolvers.
    QTest::newRow("IPv6 only carries no IPv4 resolver")
        << u"[Interface]\nPrivateKey = k\n[Peer]\nAllowedIPs = ::/0"_s
        << u"[Interface]\nMTU = 1360\nPrivateKey = k\n[Peer]\nAllowedIPs = ::/0"_s;
    // Without a peer there are no routes, so no resolvers are added.
    QTest::newRow("no peer routes nothing")
        << u"[Interface]\nPrivateKey = k"_s << u"[Interface]\nMTU = 1360\nPrivateKey = k"_s;
}

void VpnServiceTest::optimizesConfig()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // _optimizeConfig needs no service or component, so it is called directly.
    QCOMPARE(TunnelConfig::_optimizeConfig(input), expected);
}

void VpnServiceTest::classifiesStartFailures_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    QTest::addColumn<VpnException::Kind>("kind");
    const QString admin = kAdminMessage;
    const QString network = u"Failed to start connection. Please check your internet connection."_s;
    using K = VpnException::Kind;

    // Matching ignores case; causes that name access, privilege, denial or the service manager
    // become adminRequired with the fixed administrator message.
    QTest::newRow("access is denied, any case") << u"ERROR: ACCESS IS DENIED."_s << admin << K::adminRequired;
    QTest::newRow("privilege") << u"Requires elevated Privileges"_s << admin << K::adminRequired;
    QTest::newRow("PRIVILEGE in capitals") << u"Missing PRIVILEGE"_s << admin << K::adminRequired;
    QTest::newRow("ACCESS in capitals") << u"ACCESS violation"_s << admin << K::adminRequired;
    QTest::newRow("denied") << u"Permission Denied"_s << admin << K::adminRequired;
    QTest::newRow("service manager") << u"Cannot open Service Manager"_s << admin << K::adminRequired;
    // Administrator is matched through admin, as the next row shows.
    QTest::newRow("the Windows advice") << u"Please close the app and run it as Administrator."_s << admin
                                        << K::adminRequired;
    // Admin words are checked before network words, so a cause containing both is adminRequired.
    QTest::newRow("admin beats network") << u"network admin required"_s << admin << K::adminRequired;
    // SocketException, a host lookup and a failed service start become the network kind with the
    // fixed network message.
    QTest::newRow("socketexception, any case") << u"SocketException: Connection refused"_s << network << K::network;
    QTest::newRow("host lookup") << u"Failed host lookup: 'vpn.example'"_s << network << K::network;
    QTest::newRow("start the service") << u"Failed to start the service"_s << network << K::network;
    // The network message itself contains no network word, so it falls to other and gets the
    // prefix.
    QTest::newRow("the network message is no network cause")
        << network << u"Failed to start VPN: "_s + network << K::other;
    // Other causes are appended after the prefix with their letters unchanged.
    QTest::newRow("other causes keep their letters")
        << u"wg-quick up failed: Unknown Device Type"_s
        << u"Failed to start VPN: wg-quick up failed: Unknown Device Type"_s << K::other;
    // An empty cause leaves only the prefix.
    QTest::newRow("empty cause") << QString() << u"Failed to start VPN: "_s << K::other;
}

void VpnServiceTest::classifiesStartFailures()
{
    QFETCH(QString, cause);
    QFETCH(QString, message);
    QFETCH(VpnException::Kind, kind);
    SimulatedTunnel::Script script;
    script.startFailure = cause;
    Rig rig(script);

    const auto failure = run(rig.service.connect(serverWithConfig(kConfig)));
    QCOMPARE(vpnMessage(failure), message);
    QCOMPARE(vpnKind(failure), kind);
    // Whatever the kind, the channel shows connecting and then disconnected, the second delivered
    // after the failure.
    QTRY_COMPARE(rig.stages.count(), 2);
    QCOMPARE(stagesOf(rig.stages), (QList<VpnStage>{VpnStage::connecting, VpnStage::disconnected}));
}

void VpnServiceTest::emptyConfigFailsBeforeAnyStage()
{
    Rig rig;
    // Text that is only whitespace counts as no config.
    ServerModel server = serverWithConfig(u"   "_s);
    QStringList lines;
    const ScopedConsoleSink sink([&lines](const QString &line) { lines.append(line); });

    const auto failure = run(rig.service.connect(server));
    QCOMPARE(vpnMessage(failure), u"Real config not found from server."_s);
    // Gives any queued stage a chance to arrive before checking that none was emitted.
    QCoreApplication::processEvents();
    QCOMPARE(rig.stages.count(), 0);
    // The config is checked before initialisation, so the component is never called.
    QCOMPARE(rig.tunnel->calls.initialize, 0);
    QCOMPARE(rig.tunnel->calls.start, 0);
    // The log line is written before the check and shows nothing after the label, because the text
    // is blank once trimmed.
    QCOMPARE(lines, QStringList{u"SERVER CONFIG: "_s});
}

void VpnServiceTest::connectHandsTheComponentTheAdjustedConfigAndMasksTheKey()
{
    Rig rig;
    QStringList lines;
    const ScopedConsoleSink sink([&lines](const QString &line) { lines.append(line); });

    // Whitespace around the config does not reach the component.
    QVERIFY(!run(rig.service.connect(serverWithConfig(u"\n  "_s + kConfig + u"\n\n"_s))));
    QCOMPARE(rig.tunnel->calls.interfaceName, u"rozizar"_s);
    // The server address comes from the config's Endpoint value.
    QCOMPARE(rig.tunnel->calls.serverAddress, u"203.0.113.5:51820"_s);
    QCOMPARE(rig.tunnel->calls.bundleId, u"com.pelm.vpn"_s);
    QCOMPARE(rig.tunnel->calls.config, TunnelConfig::_optimizeConfig(kConfig));
    // Masking applies to the log only; the component still receives the real key.
    QVERIFY(rig.tunnel->calls.config.contains(kPrivateKey));

    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(u"SERVER CONFIG: [Interface]\nPrivateKey = "_s));
    QVERIFY(lines[1].startsWith(u"OPTIMIZED SERVER CONFIG:\n[Interface]\nDNS = 1.1.1.1, 8.8.8.8\nMTU = 1360\n"_s));
    // Initialisation happens inside connect, after both config lines have been logged.
    QCOMPARE(lines[2], u"--- WireGuard initialized successfully ---"_s);
    for (const QString &line : std::as_const(lines))
        QVERIFY2(!line.contains(kPrivateKey), qPrintable(line));

    // After the start only the component's reports arrive.
    QTRY_COMPARE(rig.stages.count(), 4);
    // The first connecting is the service's own; the rest are what the default script reports.
    QCOMPARE(stagesOf(rig.stages),
             (QList<VpnStage>{VpnStage::connecting, VpnStage::connecting, VpnStage::connecting, VpnStage::connected}));
}

void VpnServiceTest::stagesArriveAfterTheEmittingCall()
{
    Rig rig;
    QVERIFY(!run(rig.service.init()));
    rig.tunnel->reportStage(Stage::exiting);
    rig.tunnel->reportStage(Stage::reconnecting);
    // Both reports were emitted synchronously, yet neither is delivered until the event loop runs,
    // and their order is kept.
    QCOMPARE(rig.stages.count(), 0);
    QTRY_COMPARE(rig.stages.count(), 2);
    QCOMPARE(stagesOf(rig.stages), (QList<VpnStage>{VpnStage::exiting, VpnStage::reconnect}));
}

void VpnServiceTest::failedConnectReachesTheCallerBeforeItsDisconnected()
{
    SimulatedTunnel::Script script;
    script.startFailure = u"Access is denied."_s;
    script.hold = true;
    Rig rig(script);

    qsizetype stagesSeenByCaller = -1;
    // A coroutine lambda with no captures that takes pointers, because captures would live in the
    // lambda object, which may be gone before the coroutine resumes; it records how many stages
    // the spy held when the failure arrived.
    auto caller = [](VpnService *service, const QSignalSpy *spy, qsizetype *seen) -> QCoro::Task<> {
        try {
            co_await service->connect(serverWithConfig(kConfig));
        } catch (const VpnException &) {
            *seen = spy->count();
        }
    };
    auto task = caller(&rig.service, &rig.stages, &stagesSeenByCaller);
    QTRY_COMPARE(rig.stages.count(), 1); // connecting, while the start waits
    rig.tunnel->release();
    QVERIFY(!run(std::move(task)));
    // The caller sees the failure while only connecting has been delivered; disconnected comes
    // afterwards.
    QCOMPARE(stagesSeenByCaller, 1);
    QTRY_COMPARE(rig.stages.count(), 2);
    QCOMPARE(stagesOf(rig.stages).last(), VpnStage::disconnected);
}

void VpnServiceTest::initRunsOnceAndRetriesAfterAFailure()
{
    SimulatedTunnel::Script script;
    script.initializeFailure = u"driver missing"_s;
    Rig rig(script);
    QStringList lines;
    const ScopedConsoleSink sink([&lines](const QString &line) { lines.append(line); });

    const auto failure = run(rig.service.init());
    // A failed init reaches the caller and is logged once.
    QVERIFY(failure);
    QCOMPARE(lines, QStringList{u"--- Failed to initialize WireGuard: driver missing ---"_s});

    // With the failure cleared, the next init calls initialize again, and the one after that
    // returns without another call.
    rig.tunnel->script.initializeFailure.reset();
    QVERIFY(!run(rig.service.init()));
    QVERIFY(!run(rig.service.init()));
    QCOMPARE(rig.tunnel->calls.initialize, 2);
    QCOMPARE(lines.last(), u"--- WireGuard initialized successfully ---"_s);
    QCOMPARE(lines.size(), 2);

    // Subscribed once: one report, one value.
    rig.tunnel->reportStage(Stage::connected);
    QTRY_COMPARE(rig.stages.count(), 1);
    // Extra event processing would show a second delivery if the service had subscribed twice.
    QCoreApplication::processEvents();
    QCOMPARE(rig.stages.count(), 1);
}

void VpnServiceTest::initUnderWayIsNotAwaitedAgain()
{
    SimulatedTunnel::Script script;
    script.hold = true;
    Rig rig(script);

    auto first = rig.service.init();
    QVERIFY(!first.isReady());
    auto second = rig.service.init();
    // A second init while the first is held completes at once instead of waiting for it.
    QVERIFY(second.isReady());
    // A connect meanwhile goes straight to the start.
    auto connect = rig.service.connect(serverWithConfig(kConfig));
    // start is reached while initialisation is still held.
    QCOMPARE(rig.tunnel->calls.start, 1);
    rig.tunnel->release();
    QVERIFY(!run(std::move(first)));
    QVERIFY(!run(std::move(connect)));
    // Only the first init called initialize.
    QCOMPARE(rig.tunnel->calls.initialize, 1);
}

void VpnServiceTest::failedInitInsideConnectDisconnectsAndIsRetried()
{
    SimulatedTunnel::Script script;
    script.initializeFailure = u"driver missing"_s;
    Rig rig(script);

    const auto failure = run(rig.service.connect(serverWithConfig(kConfig)));
    // An init failure inside connect is wrapped with the start prefix, and start is never called.
    QCOMPARE(vpnMessage(failure), u"Failed to start VPN: driver missing"_s);
    QCOMPARE(rig.tunnel->calls.start, 0);
    QTRY_COMPARE(rig.stages.count(), 2);
    QCOMPARE(stagesOf(rig.stages), (QList<VpnStage>{VpnStage::connecting, VpnStage::disconnected}));

    rig.tunnel->script.initializeFailure.reset();
    // The next connect retries initialisation and then starts.
    QVERIFY(!run(rig.service.connect(serverWithConfig(kConfig))));
    QCOMPARE(rig.tunnel->calls.initialize, 2);
    QCOMPARE(rig.tunnel->calls.start, 1);
}

void VpnServiceTest::disconnectEndsDisconnectedEvenWhenStopFails_data()
{
    QTest::addColumn<bool>("stopFails");
    QTest::newRow("clean stop") << false;
    QTest::newRow("failed stop") << true;
}

void VpnServiceTest::disconnectEndsDisconnectedEvenWhenStopFails()
{
    QFETCH(bool, stopFails);
    SimulatedTunnel::Script script;
    // No stop stages are scripted, so both stages seen are the service's own.
    script.stopStages = {};
    if (stopFails)
        script.stopFailure = u"service did not answer"_s;
    Rig rig(script);
    QStringList lines;
    const ScopedConsoleSink sink([&lines](const QString &line) { lines.append(line); });

    // A failing stop is logged, not thrown, and the channel still ends at disconnected.
    QVERIFY(!run(rig.service.disconnect()));
    QCOMPARE(rig.tunnel->calls.stop, 1);
    QTRY_COMPARE(rig.stages.count(), 2);
    QCOMPARE(stagesOf(rig.stages), (QList<VpnStage>{VpnStage::disconnecting, VpnStage::disconnected}));
    QCOMPARE(lines, stopFails ? QStringList{u"Failed to stop VPN: service did not answer"_s} : QStringList{});
}

// Generates main with a QCoreApplication for this suite.
QTEST_GUILESS_MAIN(VpnServiceTest)
#include "test_vpn_service.moc"
