/*
 * Exercises VpnProvider, the holder that turns a VpnService's stage channel and its own connect
 * and disconnect requests into the stage, busy flag, error message, elapsed seconds and traffic a
 * screen reads. Each test builds a Rig: a SimulatedTunnel owned by a VpnService that the provider
 * wraps, with every changed or elapsedChanged notification stored as a Snapshot so the exact
 * sequence a screen would see can be compared. Stages reported by the tunnel reach the provider
 * only after the reporting call, through the event loop, so tests wait with QTRY macros or
 * processEvents before asserting. The tunnel's script decides which stages it reports, which calls
 * fail and whether calls hold until release().
 */
#include "console.h"
#include "simulated_tunnel.h"
#include "test_vpn_helpers.h"
#include "vpn_provider.h"
#include "vpn_service.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace vpntest;
using Stage = TunnelComponent::Stage;

namespace {

// A config with both sections that is not blank; these tests only need connect to get past its
// empty-config check.
const QString kConfig =
    u"[Interface]\nPrivateKey = a2V5\nAddress = 10.8.0.2/32\n\n[Peer]\nPublicKey = cGVlcg==\nEndpoint = 203.0.113.5:51820"_s;

// What a screen sees at one change notification.
struct Snapshot {
    VpnStage stage;
    bool isBusy;
    QString errorMessage;
    int elapsed;
    // The defaulted comparison lets QCOMPARE match whole lists of snapshots field by field.
    bool operator==(const Snapshot &) const = default;
};

} // namespace

namespace QTest {
// QCOMPARE uses this specialisation to print a Snapshot on mismatch, as one line with the stage
// name, busy flag, quoted message and elapsed seconds.
template<>
char *toString(const Snapshot &s)
{
    return QTest::toString(u"%1 busy=%2 error=\"%3\" elapsed=%4"_s.arg(stageName(s.stage))
                               .arg(s.isBusy)
                               .arg(s.errorMessage)
                               .arg(s.elapsed));
}
} // namespace QTest

namespace {

// The holder over a service over a scripted component, started as the
// program starts it, with every notification recorded.
struct Rig {
    // Members are initialised in declaration order: the tunnel first, then the service, which
    // takes ownership of it through unique_ptr, then the provider, which is built over the
    // finished service.
    explicit Rig(SimulatedTunnel::Script script = {})
        : tunnel(new SimulatedTunnel(std::move(script)))
        , service(std::unique_ptr<TunnelComponent>(tunnel))
        , provider(service)
    {
        // All four values are read when a signal fires, so each Snapshot is the state a screen
        // would read at that notification, not at the end of the test.
        const auto record = [this] {
            seen.append({provider.stage(), provider.isBusy(), provider.errorMessage(), provider.elapsed()});
        };
        QObject::connect(&provider, &VpnProvider::changed, &provider, record);
        // Both signals feed the same list, so a timer tick appears as a Snapshot that differs only
        // in elapsed; with the provider as context object, the connections end when it is
        // destroyed.
        QObject::connect(&provider, &VpnProvider::elapsedChanged, &provider, record);
        provider.init();
        // Lets work that init queued on the event loop run before the test starts, so startsIdle
        // can see initialize called once with nothing recorded.
        QCoreApplication::processEvents();
    }

    // Reports a stage and waits until the holder has recorded it.
    void reportAndWait(Stage stage)
    {
        const auto before = seen.size();
        tunnel->reportStage(stage);
        // Waits for any new record rather than a particular one; QTRY_VERIFY fails the test if
        // none arrives before its default timeout.
        QTRY_VERIFY(seen.size() > before);
    }

    // Not owning: the service owns the component, so this pointer is valid for exactly as long as
    // the service member.
    SimulatedTunnel *tunnel;
    VpnService service;
    VpnProvider provider;
    QList<Snapshot> seen;
};

} // namespace

class VpnProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsIdle();
    void initFailureIsOnlyLogged();
    void connectFollowsTheStageChannel();
    void secondConnectWhileBusyReturnsAtOnce();
    void failedConnectKeepsTheMessageAndRethrows_data();
    void failedConnectKeepsTheMessageAndRethrows();
    void failureAfterTheTunnelWasReportedDownKeepsNoMessage();
    void disconnectWhenDownDoesNothing();
    void disconnectAlwaysEndsDown_data();
    void disconnectAlwaysEndsDown();
    void timerCountsSecondsWhileConnected();
    void timerSurvivesReconnectAndStopsOnNoConnection();
    void trafficFollowsTheTunnel();
    void stateKnownAfterWhatWasFoundAtStart_data();
    void stateKnownAfterWhatWasFoundAtStart();
};

// Initialisation alone must produce no notification.
void VpnProviderTest::startsIdle()
{
    Rig rig;
    QCOMPARE(rig.provider.stage(), VpnStage::disconnected);
    QCOMPARE(rig.provider.elapsed(), 0);
    QVERIFY(!rig.provider.isBusy());
    QVERIFY(rig.provider.errorMessage().isEmpty());
    QVERIFY(rig.seen.isEmpty());
    QCOMPARE(rig.tunnel->calls.initialize, 1);
}

// An init failure is written to the console twice, first by the service and then by the provider,
// and otherwise leaves the provider idle, with no message and no notification.
void VpnProviderTest::initFailureIsOnlyLogged()
{
    QStringList lines;
    // Collects console lines while in scope, so the exact log can be compared.
    const ScopedConsoleSink sink([&lines](const QString &line) { lines.append(line); });
    SimulatedTunnel::Script script;
    script.initializeFailure = u"no driver"_s;
    Rig rig(script);

    QCOMPARE(
        lines,
        (QStringList{u"--- Failed to initialize WireGuard: no driver ---"_s, u"VPN Provider init error: no driver"_s}));
    QVERIFY(rig.seen.isEmpty());
    QCOMPARE(rig.provider.stage(), VpnStage::disconnected);
}

void VpnProviderTest::connectFollowsTheStageChannel()
{
    SimulatedTunnel::Script script;
    // After start, the script reports preparing and then connected; the service's own connecting
    // comes before them.
    script.startStages = {Stage::preparing, Stage::connected};
    Rig rig(script);

    // run drives the task to its end and gives a falsy value when the task finished without
    // throwing; QTRY then waits for the queued connected stage.
    QVERIFY(!run(rig.provider.connect(serverWithConfig(kConfig))));
    QTRY_COMPARE(rig.provider.stage(), VpnStage::connected);
    const QList<Snapshot> expected{
        {VpnStage::connecting, true, {}, 0},  // the request begins
        {VpnStage::connecting, false, {}, 0}, // the service accepted it
        {VpnStage::connecting, false, {}, 0}, // the service's connecting, delivered later
        {VpnStage::connecting, false, {}, 0}, // preparing
        {VpnStage::connected, false, {}, 0},
    };
    QCOMPARE(rig.seen, expected);
}

void VpnProviderTest::secondConnectWhileBusyReturnsAtOnce()
{
    Rig rig;
    // hold keeps the component's start from finishing until release(), so the first request stays
    // busy.
    rig.tunnel->script.hold = true;

    auto first = rig.provider.connect(serverWithConfig(kConfig));
    QVERIFY(rig.provider.isBusy());
    const auto notified = rig.seen.size();
    auto second = rig.provider.connect(serverWithConfig(kConfig));
    // While the first request is busy, a second connect completes at once, without notifying and
    // without a second start call.
    QVERIFY(second.isReady());
    QCOMPARE(rig.seen.size(), notified);
    QCOMPARE(rig.tunnel->calls.start, 1);

    rig.tunnel->release();
    QVERIFY(!run(std::move(first)));
    QVERIFY(!rig.provider.isBusy());
    QCOMPARE(rig.tunnel->calls.start, 1);
}

void VpnProviderTest::failedConnectKeepsTheMessageAndRethrows_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("startFailure");
    QTest::addColumn<QString>("message");
    // A component that refuses start yields the administrator message; an empty config fails in
    // the service itself, with no start failure scripted.
    QTest::newRow("start refused") << kConfig << u"Access is denied."_s << kAdminMessage;
    QTest::newRow("empty config") << QString() << QString() << u"Real config not found from server."_s;
}

void VpnProviderTest::failedConnectKeepsTheMessageAndRethrows()
{
    QFETCH(QString, config);
    QFETCH(QString, startFailure);
    QFETCH(QString, message);
    SimulatedTunnel::Script script;
    // An empty cause leaves the script's default, so the empty-config row fails only because of
    // the config.
    if (!startFailure.isEmpty())
        script.startFailure = startFailure;
    Rig rig(script);
    rig.tunnel->script.hold = true;

    auto task = rig.provider.connect(serverWithConfig(config));
    QCoreApplication::processEvents(); // the connecting stage arrives while the start waits
    rig.tunnel->release();
    const auto failure = run(std::move(task));
    QCOMPARE(vpnMessage(failure), message);
    QCOMPARE(rig.provider.errorMessage(), message);
    QCOMPARE(rig.provider.stage(), VpnStage::disconnected);
    QVERIFY(!rig.provider.isBusy());

    // The failure came first; the queued disconnected is recorded once more
    // and the message stays until the next request.
    QTRY_VERIFY(rig.seen.size() >= 3);
    QCoreApplication::processEvents();
    QCOMPARE(rig.seen.first(), (Snapshot{VpnStage::connecting, true, {}, 0}));
    // The failure is recorded while the request is still busy, and it already carries the message.
    QVERIFY(rig.seen.contains(Snapshot{VpnStage::disconnected, true, message, 0}));
    QCOMPARE(rig.seen.last(), (Snapshot{VpnStage::disconnected, false, message, 0}));
}

void VpnProviderTest::failureAfterTheTunnelWasReportedDownKeepsNoMessage()
{
    SimulatedTunnel::Script script;
    script.startFailure = u"Access is denied."_s;
    Rig rig(script);
    rig.tunnel->script.hold = true;

    auto task = rig.provider.connect(serverWithConfig(kConfig));
    QTRY_COMPARE(rig.seen.size(), 2); // the request, then the service's connecting
    // denied maps to disconnected, so the provider shows the tunnel down before the held start
    // fails.
    rig.reportAndWait(Stage::denied);
    QCOMPARE(rig.provider.stage(), VpnStage::disconnected);
    rig.tunnel->release();
    const auto failure = run(std::move(task));
    QCOMPARE(vpnMessage(failure), kAdminMessage);
    // Because the tunnel was already reported down, the failure still reaches the caller, but no
    // message is kept for the screen.
    QVERIFY(rig.provider.errorMessage().isEmpty());
    QVERIFY(!rig.provider.isBusy());
}

void VpnProviderTest::disconnectWhenDownDoesNothing()
{
    Rig rig;
    // When already disconnected, the task is ready at once, nothing is recorded and stop is never
    // called.
    auto task = rig.provider.disconnect();
    QVERIFY(task.isReady());
    QVERIFY(rig.seen.isEmpty());
    QCOMPARE(rig.tunnel->calls.stop, 0);
}

void VpnProviderTest::disconnectAlwaysEndsDown_data()
{
    QTest::addColumn<bool>("stopFails");
    QTest::newRow("clean stop") << false;
    QTest::newRow("failed stop") << true;
}

void VpnProviderTest::disconnectAlwaysEndsDown()
{
    QFETCH(bool, stopFails);
    SimulatedTunnel::Script script;
    // With no stop stages scripted, the only stages after the request come from the service
    // itself.
    script.stopStages = {};
    if (stopFails)
        script.stopFailure = u"stuck"_s;
    Rig rig(script);
    QVERIFY(!run(rig.provider.connect(serverWithConfig(kConfig))));
    QTRY_COMPARE(rig.provider.stage(), VpnStage::connected);
    // Cleared so that only the disconnect's records are compared.
    rig.seen.clear();

    QVERIFY(!run(rig.provider.disconnect()));
    QCOMPARE(rig.tunnel->calls.stop, 1);
    // Busy is set while the stage is still connected, then cleared at disconnected, whether or not
    // stop failed; a stop failure is not rethrown.
    const QList<Snapshot> expected{
        {VpnStage::connected, true, {}, 0},
        {VpnStage::disconnected, false, {}, 0},
    };
    QCOMPARE(rig.seen, expected);
    // The service's own disconnecting and disconnected follow on the channel.
    QTRY_COMPARE(rig.seen.size(), 4);
    QCOMPARE(rig.seen.last(), (Snapshot{VpnStage::disconnected, false, {}, 0}));
}

void VpnProviderTest::timerCountsSecondsWhileConnected()
{
    Rig rig;
    rig.reportAndWait(Stage::connected);
    // A tick notifies the time alone, not the whole state.
    QSignalSpy stateChanges(&rig.provider, &VpnProvider::changed);
    // Fifteen seconds leaves room for three one-second ticks.
    QTRY_COMPARE_WITH_TIMEOUT(rig.provider.elapsed(), 3, 15000);
    QCOMPARE(stateChanges.count(), 0);
    QList<int> counts;
    for (const Snapshot &s : std::as_const(rig.seen))
        counts.append(s.elapsed);
    // The connected record holds 0, and each tick then adds one record with the next second.
    QCOMPARE(counts, (QList<int>{0, 1, 2, 3}));

    // A repeated connected report starts again from zero.
    rig.reportAndWait(Stage::connected);
    // The reset shows as soon as the report is recorded, before any tick.
    QCOMPARE(rig.provider.elapsed(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.provider.elapsed(), 1, 15000);
}

void VpnProviderTest::timerSurvivesReconnectAndStopsOnNoConnection()
{
    Rig rig;
    rig.reportAndWait(Stage::connected);
    QTRY_COMPARE_WITH_TIMEOUT(rig.provider.elapsed(), 1, 15000);
    // reconnecting maps to reconnect, and the timer keeps counting through it and through
    // authenticating.
    rig.reportAndWait(Stage::reconnecting);
    QCOMPARE(rig.provider.stage(), VpnStage::reconnect);
    QTRY_COMPARE_WITH_TIMEOUT(rig.provider.elapsed(), 2, 15000);
    rig.reportAndWait(Stage::authenticating);
    QVERIFY(rig.provider.elapsed() >= 2);

    rig.reportAndWait(Stage::noConnection);
    QCOMPARE(rig.provider.stage(), VpnStage::noConnection);
    // noConnection both resets the count and stops the timer.
    QCOMPARE(rig.provider.elapsed(), 0);
    const auto notified = rig.seen.size();
    QTest::qWait(1500); // a running timer would have ticked by now
    QCOMPARE(rig.seen.size(), notified);
    QCOMPARE(rig.provider.elapsed(), 0);
}

void VpnProviderTest::trafficFollowsTheTunnel()
{
    Rig rig;
    rig.reportAndWait(Stage::connected);
    QSignalSpy changes(&rig.provider, &VpnProvider::trafficChanged);
    // The fields are the time, received bytes and sent bytes; the 4096 received bytes are checked
    // below.
    const TunnelTraffic figures{QDateTime::currentDateTimeUtc(), 4096, 1024};
    rig.tunnel->reportTraffic(figures);
    // Delivered like the stages, after the reporting call.
    QCOMPARE(changes.count(), 0);
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(rig.provider.traffic(), figures);
    // receivedBytes reports the same count as a double.
    QCOMPARE(rig.provider.receivedBytes(), 4096.0);

    rig.reportAndWait(Stage::disconnected);
    // A disconnected stage clears the figures and notifies once more.
    QCOMPARE(rig.provider.traffic(), TunnelTraffic{});
    QCOMPARE(changes.count(), 2);
}

// Generates main with a QCoreApplication; the functions defined below are still slots declared in
// the class, so they run as well.
QTEST_GUILESS_MAIN(VpnProviderTest)
void VpnProviderTest::stateKnownAfterWhatWasFoundAtStart_data()
{
    QTest::addColumn<bool>("liveTunnel");
    QTest::addColumn<bool>("initialisationFails");
    QTest::addColumn<VpnStage>("stage");
    QTest::newRow("nothing up") << false << false << VpnStage::disconnected;
    QTest::newRow("a tunnel left up") << true << false << VpnStage::connected;
    QTest::newRow("initialisation failed") << false << true << VpnStage::disconnected;
}

void VpnProviderTest::stateKnownAfterWhatWasFoundAtStart()
{
    QFETCH(bool, liveTunnel);
    QFETCH(bool, initialisationFails);
    QFETCH(VpnStage, stage);

    // Silences the console, because the initialisation-failure row logs.
    const ScopedConsoleSink quiet([](const QString &) {});
    SimulatedTunnel::Script script;
    // Ninety seconds back; the check below accepts 89 to leave a second of slack.
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-90);
    if (liveTunnel)
        script.liveSince = since;
    if (initialisationFails)
        script.initializeFailure = u"no driver"_s;
    // Built by hand instead of with Rig, whose constructor already calls init, so the handler is
    // connected before init and stateKnown can be seen false right after it.
    SimulatedTunnel *tunnel = new SimulatedTunnel(script);
    VpnService service{std::unique_ptr<TunnelComponent>(tunnel)};
    VpnProvider provider(service);
    // What a one-shot reader sees at the moment the state is declared known.
    std::optional<VpnStage> stageWhenKnown;
    int elapsedWhenKnown = -1;
    // Records stage and elapsed at the moment stateKnown flips, to check that they are already
    // settled for a reader that looks only once.
    QObject::connect(&provider, &VpnProvider::stateKnownChanged, &provider, [&] {
        stageWhenKnown = provider.stage();
        elapsedWhenKnown = provider.elapsed();
    });
    provider.init();
    QVERIFY(!provider.stateKnown());

    QTRY_VERIFY(provider.stateKnown());
    QCOMPARE(stageWhenKnown, std::optional(stage));
    // The time counts from when the tunnel came up, not from this start.
    QVERIFY2(liveTunnel ? elapsedWhenKnown >= 89 : elapsedWhenKnown == 0, qPrintable(QString::number(elapsedWhenKnown)));
}

#include "test_vpn_provider.moc"
