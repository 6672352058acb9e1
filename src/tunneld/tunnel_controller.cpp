/*
 * Holds the tunnel service's state and carries out the bus operations. TunnelComponent signals
 * feed setters that store each value and emit propertiesChanged with only what changed;
 * properties() returns the full set, with times in microseconds. Each operation first authorizes
 * the caller through Authority, and failures reach the bus as BusError, with the message also kept
 * as LastError. Every arm or disarm goes through setTrafficBlocked, which keeps m_trafficBlocked
 * in step with the TrafficBlock. A connect arms with the configuration's endpoints before
 * starting, then narrows the block to WireGuard's live endpoints.
 */
#include "tunnel_controller.h"

#include "console.h"
#include "tunnel_bus_api.h"
#include "tunnel_config.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The one interface the service runs, as the client names it.
const QString kInterfaceName = u"rozizar"_s;

// Times on the bus: microseconds since the epoch, 0 for none.
qulonglong busTime(const QDateTime &time)
{
    // Milliseconds times 1000: 1500 ms since the epoch gives 1500000; an invalid time gives 0.
    return time.isValid() ? qulonglong(time.toMSecsSinceEpoch()) * 1000 : 0;
}

} // namespace

TunnelController::TunnelController(std::unique_ptr<TunnelComponent> tunnel, Authority &authority,
                                   TrafficBlock &block, QObject *parent)
    : QObject(parent)
    , m_tunnel(std::move(tunnel))
    , m_authority(authority)
    , m_block(block)
{
    // The component's reports go straight into the setters, which emit only real changes.
    connect(m_tunnel.get(), &TunnelComponent::stageReported, this, &TunnelController::setStage);
    connect(m_tunnel.get(), &TunnelComponent::liveTunnelFound, this, &TunnelController::setConnectedSince);
    connect(m_tunnel.get(), &TunnelComponent::trafficReported, this, &TunnelController::setTraffic);
}

TunnelController::~TunnelController() = default;

QCoro::Task<> TunnelController::initialize()
{
    co_await m_tunnel->initialize(kInterfaceName);
    // An armed table left from an earlier run means the setting was on, so both flags are restored
    // from it.
    m_trafficBlocked = co_await m_block.isArmed();
    m_blockWhenDisconnected = m_trafficBlocked;
}

QCoro::Task<> TunnelController::shutdown()
{
    // The block stays when the tunnel is still up or none exists; a failed removal is only logged
    // so the exit goes on.
    if (!m_trafficBlocked || tunnelUp())
        co_return;
    try {
        co_await setTrafficBlocked(false);
    } catch (const std::exception &failure) {
        qCWarning(lcService).noquote() << QString::fromUtf8(failure.what());
    }
}

QCoro::Task<> TunnelController::authorize(QString caller, bool interactive)
{
    bool authorized = false;
    // An authority that throws counts as a refusal; the cause is logged, not sent to the caller.
    try {
        authorized = co_await m_authority.isAuthorized(caller, interactive);
    } catch (const std::exception &failure) {
        qCWarning(lcService).noquote() << (u"--- No authorization decision for "_s + caller + u": "_s
                                           + QString::fromUtf8(failure.what()) + u" ---"_s);
        throw BusError(TunnelBus::kErrorNotAuthorized, u"No authorization decision could be had."_s);
    }
    if (!authorized) {
        qCInfo(lcService).noquote() << (u"--- "_s + caller + u" is not authorized to manage VPN tunnels ---"_s);
        throw BusError(TunnelBus::kErrorNotAuthorized, u"Not authorized to manage VPN tunnels."_s);
    }
}

QCoro::Task<> TunnelController::connectTunnel(QString caller, bool interactive, QString config)
{
    co_await authorize(caller, interactive);
    // Checked here whatever the caller checked: the service runs wg-quick as
    // root, and anyone on the bus can send it a text.
    if (config.size() > TunnelBus::kMaxConfigLength)
        throw BusError(TunnelBus::kErrorInvalidConfig, u"The configuration is larger than 64 KiB."_s);
    const QString problem = TunnelConfig::wgQuickConfigProblem(config);
    if (!problem.isEmpty())
        throw BusError(TunnelBus::kErrorInvalidConfig, problem);

    qCInfo(lcService).noquote() << (u"--- Connect for "_s + caller + u" ---"_s);
    // Remembers a block already in place (from a dropped tunnel), so a failed connect removes only
    // a block it created itself.
    const bool blockedBefore = m_trafficBlocked;
    bool hostNames = false;
    // Kept for blockForLiveTunnel as the fallback when WireGuard reports no endpoints; host names
    // turn on DNS in the plan below.
    m_configEndpoints = KillSwitch::configEndpoints(config, &hostNames);
    QString failed;
    try {
        if (m_blockWhenDisconnected) {
            // Blocked before wg-quick starts, so nothing slips out while the
            // tunnel comes up; the endpoints are narrowed once it is up.
            const TrafficBlock::Plan plan{kInterfaceName, m_configEndpoints, hostNames};
            co_await setTrafficBlocked(true, plan);
        }
        co_await m_tunnel->start(QString(), config, QString());
    } catch (const std::exception &failure) {
        failed = QString::fromUtf8(failure.what());
    }
    // A failed arm or start both land here: LastError is set and the call fails with kErrorFailed.
    if (!failed.isEmpty()) {
        setLastError(failed);
        // A connect that never came up does not cut the machine off; a block
        // left by a tunnel that dropped stays.
        if (m_trafficBlocked && !blockedBefore) {
            try {
                co_await setTrafficBlocked(false);
            } catch (const std::exception &undo) {
                qCWarning(lcService).noquote() << QString::fromUtf8(undo.what());
            }
        }
        throw BusError(TunnelBus::kErrorFailed, m_lastError);
    }
    // Success clears any earlier error.
    setLastError({});
    setConnectedSince(QDateTime::currentDateTimeUtc());
    if (m_blockWhenDisconnected) {
        try {
            // Replaces the start-up rules, including any DNS allowance, with WireGuard's resolved
            // endpoints.
            co_await blockForLiveTunnel();
        } catch (const std::exception &failure) {
            // The block set before the start is still in place.
            qCWarning(lcService).noquote() << QString::fromUtf8(failure.what());
        }
    }
}

QCoro::Task<> TunnelController::disconnectTunnel(QString caller, bool interactive)
{
    co_await authorize(caller, interactive);
    qCInfo(lcService).noquote() << (u"--- Disconnect for "_s + caller + u" ---"_s);
    QString failed;
    try {
        // A failed stop does not skip the unblocking below; if both fail, the second message is
        // the one reported.
        co_await m_tunnel->stop();
    } catch (const std::exception &failure) {
        failed = QString::fromUtf8(failure.what());
    }
    // The user's disconnect ends the block, also when the tunnel had already
    // dropped.
    try {
        co_await setTrafficBlocked(false);
    } catch (const std::exception &failure) {
        failed = QString::fromUtf8(failure.what());
    }
    if (!failed.isEmpty()) {
        setLastError(failed);
        throw BusError(TunnelBus::kErrorFailed, m_lastError);
    }
}

QCoro::Task<> TunnelController::setBlockWhenDisconnected(QString caller, bool interactive, bool on)
{
    co_await authorize(caller, interactive);
    try {
        if (on) {
            // Fails, leaving the setting unchanged, where blocking cannot work; with the tunnel
            // down nothing is armed now, and the next connect arms.
            co_await m_block.check();
            if (tunnelUp())
                co_await blockForLiveTunnel();
        } else {
            // Turning the setting off removes the block at once, even with the tunnel up.
            co_await setTrafficBlocked(false);
        }
    } catch (const std::exception &failure) {
        throw BusError(TunnelBus::kErrorFailed, QString::fromUtf8(failure.what()));
    }
    // The setting changes only after its work succeeded.
    if (on != m_blockWhenDisconnected) {
        m_blockWhenDisconnected = on;
        Q_EMIT propertiesChanged({{u"BlockWhenDisconnected"_s, on}});
    }
}

bool TunnelController::tunnelUp() const
{
    // Connecting and reconnecting count as up, so shutdown keeps the block for them and turning
    // the setting on arms at once.
    return m_stage == TunnelComponent::Stage::connected || m_stage == TunnelComponent::Stage::connecting
        || m_stage == TunnelComponent::Stage::reconnecting;
}

QCoro::Task<> TunnelController::blockForLiveTunnel()
{
    TrafficBlock::Plan plan;
    plan.interfaceName = kInterfaceName;
    // Falls back to the configuration's endpoints when wg reports none; allowDns stays false in
    // this plan.
    plan.endpoints = co_await m_block.liveEndpoints(kInterfaceName);
    if (plan.endpoints.isEmpty())
        plan.endpoints = m_configEndpoints;
    // Blocking the peer's endpoint would cut the tunnel itself.
    if (plan.endpoints.isEmpty())
        throw TunnelError(u"Traffic cannot be blocked: the tunnel's endpoint is not known."_s);
    co_await setTrafficBlocked(true, plan);
}

QCoro::Task<> TunnelController::setTrafficBlocked(bool blocked, TrafficBlock::Plan plan)
{
    // Arms even when already armed, so the rules are replaced with the new plan; disarms only when
    // a block is believed armed.
    if (blocked)
        co_await m_block.arm(plan);
    else if (m_trafficBlocked)
        co_await m_block.disarm();
    // When arm or disarm throws, this is skipped and the flag keeps its old value.
    if (blocked != m_trafficBlocked) {
        m_trafficBlocked = blocked;
        qCInfo(lcService).noquote() << (blocked ? u"--- Traffic outside the tunnel is blocked ---"_s
                                                : u"--- Traffic outside the tunnel is no longer blocked ---"_s);
        Q_EMIT propertiesChanged({{u"TrafficBlocked"_s, blocked}});
    }
}

QCoro::Task<> TunnelController::renewSession()
{
    try {
        // Failures are logged, never thrown, so a watcher's trigger cannot fail.
        co_await m_tunnel->renewSession();
    } catch (const std::exception &failure) {
        qCWarning(lcService).noquote() << (u"--- The session could not be renewed: "_s
                                           + QString::fromUtf8(failure.what()) + u" ---"_s);
    }
}

QVariantMap TunnelController::properties() const
{
    return {
        {u"Stage"_s, TunnelBus::stageName(m_stage)},
        {u"InterfaceName"_s, kInterfaceName},
        {u"ConnectedSince"_s, busTime(m_connectedSince)},
        {u"LatestHandshake"_s, busTime(m_traffic.latestHandshake)},
        {u"ReceivedBytes"_s, qulonglong(m_traffic.received)},
        {u"SentBytes"_s, qulonglong(m_traffic.sent)},
        {u"LastError"_s, m_lastError},
        {u"BlockWhenDisconnected"_s, m_blockWhenDisconnected},
        {u"TrafficBlocked"_s, m_trafficBlocked},
    };
}

void TunnelController::setStage(TunnelComponent::Stage stage)
{
    // Repeated reports of the same stage are ignored.
    if (stage == m_stage)
        return;
    m_stage = stage;
    Q_EMIT propertiesChanged({{u"Stage"_s, TunnelBus::stageName(stage)}});
    // A disconnect clears ConnectedSince and the traffic figures, each emitting its own change.
    if (stage == TunnelComponent::Stage::disconnected) {
        setConnectedSince({});
        setTraffic({});
    }
}

void TunnelController::setConnectedSince(const QDateTime &since)
{
    // Unchanged values emit nothing.
    if (since == m_connectedSince)
        return;
    m_connectedSince = since;
    Q_EMIT propertiesChanged({{u"ConnectedSince"_s, busTime(since)}});
}

void TunnelController::setTraffic(const TunnelTraffic &traffic)
{
    if (traffic == m_traffic)
        return;
    m_traffic = traffic;
    // All three traffic values go out together whenever any of them changes.
    Q_EMIT propertiesChanged({{u"LatestHandshake"_s, busTime(traffic.latestHandshake)},
                              {u"ReceivedBytes"_s, qulonglong(traffic.received)},
                              {u"SentBytes"_s, qulonglong(traffic.sent)}});
}

void TunnelController::setLastError(const QString &error)
{
    // Unchanged errors emit nothing.
    if (error == m_lastError)
        return;
    m_lastError = error;
    Q_EMIT propertiesChanged({{u"LastError"_s, error}});
}
