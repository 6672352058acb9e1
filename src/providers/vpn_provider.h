#pragma once

#include "server_model.h"
#include "tunnel_component.h"
#include "vpn_stage.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class VpnService;

// State of the tunnel connection for the screens: the stage, a busy flag while
// a request runs, the last failure, and the time since the tunnel came up.
class VpnProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(VpnStages::VpnStage stage READ stage NOTIFY changed)
    Q_PROPERTY(int elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(double receivedBytes READ receivedBytes NOTIFY trafficChanged)
    Q_PROPERTY(double sentBytes READ sentBytes NOTIFY trafficChanged)
    Q_PROPERTY(QDateTime latestHandshake READ latestHandshake NOTIFY trafficChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY changed)
    Q_PROPERTY(bool stateKnown READ stateKnown NOTIFY stateKnownChanged)

public:
    explicit VpnProvider(VpnService &service, QObject *parent = nullptr);

    VpnStage stage() const { return m_stage; }
    // Whole seconds since the last connected report.
    int elapsed() const { return m_elapsed; }
    // What the tunnel has carried while up (zero and invalid otherwise).
    const TunnelTraffic &traffic() const { return m_traffic; }
    double receivedBytes() const { return double(m_traffic.received); }
    double sentBytes() const { return double(m_traffic.sent); }
    QDateTime latestHandshake() const { return m_traffic.latestHandshake; }
    bool isBusy() const { return m_isBusy; }
    // The last request's failure, or none; a failure's text may be empty,
    // so presence is told by hasErrorMessage(), not by the text.
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool hasErrorMessage() const { return m_errorMessage.has_value(); }
    // Whether the tunnel's state as found at start (a tunnel left up by an
    // earlier run or run by the tunnel service) has arrived; also after a
    // failed initialisation. A new process reads the stage only from here on.
    bool stateKnown() const { return m_stateKnown; }

    // Starts the service's initialisation (a failure is only logged) and
    // subscribes to the stage channel.
    void init();
    // Rethrows the service's failure after the state has been updated.
    QCoro::Task<> connect(ServerModel server);
    // Never fails.
    QCoro::Task<> disconnect();

Q_SIGNALS:
    void changed();
    // The timer's tick notifies only this, so a second passing re-evaluates
    // only what shows the time.
    void elapsedChanged();
    void trafficChanged();
    // Apart from changed(), which tells only what the screens show.
    void stateKnownChanged();

private:
    void _onStageEvent(VpnStage stage);
    void _setStage(VpnStage stage);
    void _syncTimer(VpnStage stage);
    void setTraffic(const TunnelTraffic &traffic);

    VpnService &m_vpnService;
    QMetaObject::Connection m_stageSubscription;
    QTimer m_timer;
    // When a tunnel found up at start came up; used by its first connected.
    QDateTime m_liveTunnelSince;
    TunnelTraffic m_traffic;
    VpnStage m_stage = VpnStage::disconnected;
    int m_elapsed = 0;
    bool m_isBusy = false;
    bool m_stateKnown = false;
    std::optional<QString> m_errorMessage;
};
