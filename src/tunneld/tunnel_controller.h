#pragma once

#include "authority.h"
#include "message_exception.h"
#include "traffic_block.h"
#include "tunnel_component.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QVariantMap>

#include <memory>

// A failure the bus answers with one of the interface's named errors.
class BusError : public MessageException
{
public:
    BusError(QString name, QString message)
        : MessageException(std::move(message))
        , m_name(std::move(name))
    {
    }
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

// What the tunnel service does, apart from the bus: one tunnel at a time,
// every change authorised, every configuration checked, and its state kept
// as the interface's properties. The tunnel outlives the service: it is taken
// over at start and left up at exit.
//
// With "block when disconnected" on, traffic is blocked from a connect until
// the user disconnects or turns the setting off: a tunnel that drops, or a
// service that restarts, lets nothing out in the clear. A block found at
// start is one of ours, so the setting was on. A service that stops with no
// tunnel removes it.
class TunnelController : public QObject
{
    Q_OBJECT

public:
    TunnelController(std::unique_ptr<TunnelComponent> tunnel, Authority &authority, TrafficBlock &block,
                     QObject *parent = nullptr);
    ~TunnelController() override;

    // Takes over a tunnel that is already up, and a traffic block.
    QCoro::Task<> initialize();
    // Before the service exits.
    QCoro::Task<> shutdown();

    // `caller`: the caller's unique bus name; `interactive`: it allows an
    // authentication prompt. Fail with BusError.
    QCoro::Task<> connectTunnel(QString caller, bool interactive, QString config);
    QCoro::Task<> disconnectTunnel(QString caller, bool interactive);
    QCoro::Task<> setBlockWhenDisconnected(QString caller, bool interactive, bool on);
    // The network under the tunnel changed (a resume, a new default route):
    // a tunnel that is up starts a fresh session. Failures are logged only.
    QCoro::Task<> renewSession();

    // The interface's properties by their bus names (Stage, InterfaceName,
    // ConnectedSince, LatestHandshake, ReceivedBytes, SentBytes, LastError,
    // BlockWhenDisconnected, TrafficBlocked).
    QVariantMap properties() const;

Q_SIGNALS:
    // The properties that changed, with their new values.
    void propertiesChanged(const QVariantMap &changed);

private:
    QCoro::Task<> authorize(QString caller, bool interactive);
    void setStage(TunnelComponent::Stage stage);
    void setConnectedSince(const QDateTime &since);
    void setTraffic(const TunnelTraffic &traffic);
    void setLastError(const QString &error);
    bool tunnelUp() const;
    // Blocks traffic for the tunnel as it runs now.
    QCoro::Task<> blockForLiveTunnel();
    QCoro::Task<> setTrafficBlocked(bool blocked, TrafficBlock::Plan plan = {});

    std::unique_ptr<TunnelComponent> m_tunnel;
    Authority &m_authority;
    TrafficBlock &m_block;
    TunnelComponent::Stage m_stage = TunnelComponent::Stage::disconnected;
    QDateTime m_connectedSince;
    TunnelTraffic m_traffic;
    QString m_lastError;
    bool m_blockWhenDisconnected = false;
    bool m_trafficBlocked = false;
    // The endpoints of the last configuration, for when WireGuard's are not
    // known.
    QList<TrafficBlock::Endpoint> m_configEndpoints;
};
