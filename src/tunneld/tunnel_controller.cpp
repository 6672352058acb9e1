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
    return time.isValid() ? qulonglong(time.toMSecsSinceEpoch()) * 1000 : 0;
}

} // namespace

TunnelController::TunnelController(std::unique_ptr<TunnelComponent> tunnel, Authority &authority, QObject *parent)
    : QObject(parent)
    , m_tunnel(std::move(tunnel))
    , m_authority(authority)
{
    connect(m_tunnel.get(), &TunnelComponent::stageReported, this, &TunnelController::setStage);
    connect(m_tunnel.get(), &TunnelComponent::liveTunnelFound, this, &TunnelController::setConnectedSince);
    connect(m_tunnel.get(), &TunnelComponent::trafficReported, this, &TunnelController::setTraffic);
}

TunnelController::~TunnelController() = default;

QCoro::Task<> TunnelController::initialize()
{
    co_await m_tunnel->initialize(kInterfaceName);
}

QCoro::Task<> TunnelController::authorize(QString caller, bool interactive)
{
    bool authorized = false;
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
    try {
        co_await m_tunnel->start(QString(), config, QString());
    } catch (const std::exception &failure) {
        setLastError(QString::fromUtf8(failure.what()));
        throw BusError(TunnelBus::kErrorFailed, m_lastError);
    }
    setLastError({});
    setConnectedSince(QDateTime::currentDateTimeUtc());
}

QCoro::Task<> TunnelController::disconnectTunnel(QString caller, bool interactive)
{
    co_await authorize(caller, interactive);
    qCInfo(lcService).noquote() << (u"--- Disconnect for "_s + caller + u" ---"_s);
    try {
        co_await m_tunnel->stop();
    } catch (const std::exception &failure) {
        setLastError(QString::fromUtf8(failure.what()));
        throw BusError(TunnelBus::kErrorFailed, m_lastError);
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
    };
}

void TunnelController::setStage(TunnelComponent::Stage stage)
{
    if (stage == m_stage)
        return;
    m_stage = stage;
    Q_EMIT propertiesChanged({{u"Stage"_s, TunnelBus::stageName(stage)}});
    if (stage == TunnelComponent::Stage::disconnected) {
        setConnectedSince({});
        setTraffic({});
    }
}

void TunnelController::setConnectedSince(const QDateTime &since)
{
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
    Q_EMIT propertiesChanged({{u"LatestHandshake"_s, busTime(traffic.latestHandshake)},
                              {u"ReceivedBytes"_s, qulonglong(traffic.received)},
                              {u"SentBytes"_s, qulonglong(traffic.sent)}});
}

void TunnelController::setLastError(const QString &error)
{
    if (error == m_lastError)
        return;
    m_lastError = error;
    Q_EMIT propertiesChanged({{u"LastError"_s, error}});
}
