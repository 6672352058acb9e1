// The tunnel service's decisions, apart from the bus: every change asks the
// authority first, every configuration is checked, and the state is kept as
// the interface's properties. A stand-in authority decides here; the real
// polkit is in the end-to-end tests.
#include "simulated_tunnel.h"
#include "test_vpn_helpers.h"
#include "tunnel_bus_api.h"
#include "tunnel_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace vpntest;

namespace {

class StandInAuthority : public Authority
{
public:
    // Records each question in asked before deciding, so even a call whose decision fails shows up
    // in the list.
    QCoro::Task<bool> isAuthorized(QString busName, bool interactive) override
    {
        asked.append({busName, interactive});
        if (unavailable)
            throw std::runtime_error("polkit is not running");
        co_return grant;
    }
    bool grant = true;
    bool unavailable = false;
    QList<std::pair<QString, bool>> asked;
};

const QString kGood = u"[Interface]\nPrivateKey = k\nAddress = 10.0.0.2/32\n[Peer]\nPublicKey = p\n"
                      u"Endpoint = 192.0.2.1:51820\nAllowedIPs = 0.0.0.0/0"_s;

// The named error a call failed with, or "" for success.
QString errorOf(QCoro::Task<> task)
{
    // run hands back the task's exception, null on success, which is turned into an empty string
    // here.
    const auto failure = run(std::move(task));
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const BusError &error) {
        return error.name();
    } catch (...) {
        // Any other exception gets a marker that differs from every BusError name, so the
        // comparison in the test fails visibly.
        return u"<not a BusError>"_s;
    }
}

// Keeps the block's state instead of the machine's nftables (the real rules
// are loaded in the end-to-end tests).
class StandInBlock : public TrafficBlock
{
public:
    QCoro::Task<> check() override
    {
        if (unusable)
            throw TunnelError(u"no nftables"_s);
        co_return;
    }
    QCoro::Task<bool> isArmed() override { co_return armed.has_value(); }
    QCoro::Task<> arm(Plan plan) override
    {
        armed = plan;
        co_return;
    }
    QCoro::Task<> disarm() override
    {
        armed.reset();
        co_return;
    }
    // Ignores the interface name and returns whatever the test put in live.
    QCoro::Task<QList<Endpoint>> liveEndpoints(QString) override { co_return live; }

    // Holds the last plan given to arm so tests can compare it whole; setting it before initialize
    // looks like a block already in place.
    std::optional<Plan> armed;
    QList<Endpoint> live;
    bool unusable = false;
};

// Members are built in declaration order, so the authority, block and tunnel exist before the
// controller takes them. The controller owns the tunnel through the unique_ptr, and the raw
// pointer stays for reading calls and script.
struct Rig {
    StandInAuthority authority;
    StandInBlock block;
    SimulatedTunnel *tunnel = new SimulatedTunnel;
    TunnelController controller{std::unique_ptr<TunnelComponent>(tunnel), authority, block};

    // Reads a boolean property; a property that is absent reads as false.
    bool property(const QString &name) const { return controller.properties().value(name).toBool(); }
};

const TrafficBlock::Endpoint kConfigEndpoint{QHostAddress(u"192.0.2.1"_s), 51820};
const TrafficBlock::Endpoint kLiveEndpoint{QHostAddress(u"198.51.100.7"_s), 51820};

} // namespace

class TunnelControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callsNeedTheAuthority_data()
    {
        QTest::addColumn<bool>("grant");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("error");
        QTest::newRow("granted") << true << false << QString();
        QTest::newRow("refused") << false << false << TunnelBus::kErrorNotAuthorized;
        // A throwing authority still ends in the not-authorized error, never in the call going
        // ahead.
        QTest::newRow("no decision") << true << true << TunnelBus::kErrorNotAuthorized;
    }
    void callsNeedTheAuthority()
    {
        QFETCH(bool, grant);
        QFETCH(bool, unavailable);
        QFETCH(QString, error);
        Rig rig;
        rig.authority.grant = grant;
        rig.authority.unavailable = unavailable;
        // run returns null on success, so this asserts that initialize did not throw.
        QVERIFY(!run(rig.controller.initialize()));

        QCOMPARE(errorOf(rig.controller.connectTunnel(u":1.7"_s, true, kGood)), error);
        QCOMPARE(errorOf(rig.controller.disconnectTunnel(u":1.7"_s, false)), error);
        // Asked about the caller the bus named, with its wish to be prompted.
        QCOMPARE(rig.authority.asked, (QList<std::pair<QString, bool>>{{u":1.7"_s, true}, {u":1.7"_s, false}}));
        // A refused call never reaches the tunnel: start and stop are counted only when the
        // authority grants.
        QCOMPARE(rig.tunnel->calls.start, error.isEmpty() ? 1 : 0);
        QCOMPARE(rig.tunnel->calls.stop, error.isEmpty() ? 1 : 0);
    }

    void configurationsAreChecked_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("error");
        QTest::newRow("a client tunnel") << kGood << QString();
        QTest::newRow("a hook") << kGood + u"\nPostUp = touch /tmp/x"_s << TunnelBus::kErrorInvalidConfig;
        QTest::newRow("SaveConfig") << kGood + u"\n[Interface]\nSaveConfig = true"_s << TunnelBus::kErrorInvalidConfig;
        QTest::newRow("not a configuration") << u"hello"_s << TunnelBus::kErrorInvalidConfig;
        // kGood plus a comment of kMaxConfigLength characters is longer than the limit, whatever
        // kGood's own length is.
        QTest::newRow("too long") << kGood + u"\n#"_s + QString(TunnelBus::kMaxConfigLength, u'x')
                                  << TunnelBus::kErrorInvalidConfig;
    }
    void configurationsAreChecked()
    {
        QFETCH(QString, config);
        QFETCH(QString, error);
        Rig rig;
        QVERIFY(!run(rig.controller.initialize()));
        QCOMPARE(errorOf(rig.controller.connectTunnel(u":1.9"_s, false, config)), error);
        QCOMPARE(rig.tunnel->calls.start, error.isEmpty() ? 1 : 0);
        if (error.isEmpty())
            QCOMPARE(rig.tunnel->calls.config, config);
    }

    void propertiesFollowTheTunnel()
    {
        Rig rig;
        QVERIFY(!run(rig.controller.initialize()));
        QCOMPARE(rig.controller.properties().value(u"Stage"_s).toString(), u"disconnected"_s);
        QCOMPARE(rig.controller.properties().value(u"InterfaceName"_s).toString(), u"rozizar"_s);
        QSignalSpy changes(&rig.controller, &TunnelController::propertiesChanged);

        QVERIFY(errorOf(rig.controller.connectTunnel(u":1.2"_s, false, kGood)).isEmpty());
        // Retries until the stage settles, since stage changes can arrive after the connect call
        // has returned.
        QTRY_COMPARE(rig.controller.properties().value(u"Stage"_s).toString(), u"connected"_s);
        QVERIFY(rig.controller.properties().value(u"ConnectedSince"_s).toULongLong() > 0);
        QStringList stages;
        // Keeps only the change signals that carry Stage and skips other property changes in
        // between, giving the ordered list preparing, connecting, connected.
        for (const QList<QVariant> &change : std::as_const(changes)) {
            const QVariantMap changed = change.first().toMap();
            if (changed.contains(u"Stage"_s))
                stages << changed.value(u"Stage"_s).toString();
        }
        QCOMPARE(stages, (QStringList{u"preparing"_s, u"connecting"_s, u"connected"_s}));

        QVERIFY(errorOf(rig.controller.disconnectTunnel(u":1.2"_s, false)).isEmpty());
        QTRY_COMPARE(rig.controller.properties().value(u"Stage"_s).toString(), u"disconnected"_s);
        // ConnectedSince goes back to 0 once disconnected.
        QCOMPARE(rig.controller.properties().value(u"ConnectedSince"_s).toULongLong(), 0ull);
    }

    void failureIsKeptAsLastError()
    {
        Rig rig;
        rig.tunnel->script.startFailure = u"wg-quick could not bring the tunnel up: Address already in use."_s;
        QVERIFY(!run(rig.controller.initialize()));
        QCOMPARE(errorOf(rig.controller.connectTunnel(u":1.3"_s, false, kGood)), TunnelBus::kErrorFailed);
        // LastError keeps the tunnel's own message, while the caller only gets the generic failed
        // error name.
        QCOMPARE(rig.controller.properties().value(u"LastError"_s).toString(), *rig.tunnel->script.startFailure);
        rig.tunnel->script.startFailure.reset();
        QVERIFY(errorOf(rig.controller.connectTunnel(u":1.3"_s, false, kGood)).isEmpty());
        // A later successful connect clears LastError to an empty string.
        QCOMPARE(rig.controller.properties().value(u"LastError"_s).toString(), QString());
    }

    void blockLastsFromConnectUntilTheUserDisconnects()
    {
        Rig rig;
        rig.block.live = {kLiveEndpoint};
        QVERIFY(!run(rig.controller.initialize()));
        QVERIFY(errorOf(rig.controller.setBlockWhenDisconnected(u":1.4"_s, false, true)).isEmpty());
        QVERIFY(rig.property(u"BlockWhenDisconnected"_s));
        // On, but nothing to protect yet.
        QVERIFY(!rig.block.armed);

        QVERIFY(errorOf(rig.controller.connectTunnel(u":1.4"_s, false, kGood)).isEmpty());
        // The plan uses the endpoint WireGuard reports live (kLiveEndpoint) rather than the
        // configuration's, with allowDns off.
        QCOMPARE(rig.block.armed, (TrafficBlock::Plan{u"rozizar"_s, {kLiveEndpoint}, false}));
        QVERIFY(rig.property(u"TrafficBlocked"_s));

        // The tunnel drops: the block stays, and so does it across a
        // service stop while the tunnel was up...
        rig.tunnel->reportStage(TunnelComponent::Stage::disconnected);
        // A drop reported by the tunnel itself leaves the block armed.
        QVERIFY(rig.block.armed);
        // ...until the user disconnects.
        QVERIFY(errorOf(rig.controller.disconnectTunnel(u":1.4"_s, false)).isEmpty());
        QVERIFY(!rig.block.armed);
        QVERIFY(!rig.property(u"TrafficBlocked"_s));
        // Disconnecting lifts the block but keeps the setting on for the next connect.
        QVERIFY(rig.property(u"BlockWhenDisconnected"_s));
    }

    void blockFollowsTheSetting()
    {
        Rig rig;
        QVERIFY(!run(rig.controller.initialize()));
        QVERIFY(errorOf(rig.controller.connectTunnel(u":1.5"_s, false, kGood)).isEmpty());
        QTRY_COMPARE(rig.controller.properties().value(u"Stage"_s).toString(), u"connected"_s);
        QVERIFY(!rig.block.armed);

        // On while connected: at once, with the configuration's endpoint when
        // WireGuard names none.
        QVERIFY(errorOf(rig.controller.setBlockWhenDisconnected(u":1.5"_s, false, true)).isEmpty());
        // With no live endpoints, the plan falls back to the endpoint read from the configuration.
        QCOMPARE(rig.block.armed, (TrafficBlock::Plan{u"rozizar"_s, {kConfigEndpoint}, false}));
        QVERIFY(errorOf(rig.controller.setBlockWhenDisconnected(u":1.5"_s, false, false)).isEmpty());
        QVERIFY(!rig.block.armed);

        rig.block.unusable = true;
        QCOMPARE(errorOf(rig.controller.setBlockWhenDisconnected(u":1.5"_s, false, true)), TunnelBus::kErrorFailed);
        // When check throws, the setter fails and the setting is not recorded as on.
        QVERIFY(!rig.property(u"BlockWhenDisconnected"_s));
        rig.authority.grant = false;
        // Turning the setting off also asks the authority, and a refusal is returned even though
        // nothing is armed.
        QCOMPARE(errorOf(rig.controller.setBlockWhenDisconnected(u":1.5"_s, false, false)),
                 TunnelBus::kErrorNotAuthorized);
    }

    void failedConnectDoesNotCutTheMachineOff()
    {
        Rig rig;
        rig.tunnel->script.startFailure = u"wg-quick could not bring the tunnel up."_s;
        QVERIFY(!run(rig.controller.initialize()));
        QVERIFY(errorOf(rig.controller.setBlockWhenDisconnected(u":1.6"_s, false, true)).isEmpty());
        QCOMPARE(errorOf(rig.controller.connectTunnel(u":1.6"_s, false, kGood)), TunnelBus::kErrorFailed);
        // The setting is on, but the failed connect leaves no plan armed.
        QVERIFY(!rig.block.armed);
    }

    void blockFoundAtStartIsKeptUntilAStopWithoutTunnel()
    {
        Rig rig;
        rig.block.armed = TrafficBlock::Plan{u"rozizar"_s, {kConfigEndpoint}, false};
        QVERIFY(!run(rig.controller.initialize()));
        // An armed block found by initialize turns the setting on and reports traffic as blocked.
        QVERIFY(rig.property(u"BlockWhenDisconnected"_s));
        QVERIFY(rig.property(u"TrafficBlocked"_s));
        QVERIFY(!run(rig.controller.shutdown()));
        // shutdown with no tunnel up removes the block found at start.
        QVERIFY(!rig.block.armed);
    }
};

QTEST_GUILESS_MAIN(TunnelControllerTest)
#include "test_tunnel_controller.moc"
