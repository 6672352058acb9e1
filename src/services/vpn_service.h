#pragma once

#include "server_model.h"
#include "tunnel_component.h"
#include "vpn_stage.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

// The only part of the program that talks to the tunnel component: initialises
// it once, starts a tunnel for a server, stops it, and broadcasts the stages.
class VpnService : public QObject
{
    Q_OBJECT

public:
    explicit VpnService(std::unique_ptr<TunnelComponent> component, QObject *parent = nullptr);
    ~VpnService() override;

    // Initialises the component once; a failed initialisation is retried by
    // the next call. Fails with the component's own failure. Either way
    // `initialised` follows.
    QCoro::Task<> init();
    // Completes when the component has accepted the start; fails only with
    // VpnException.
    QCoro::Task<> connect(ServerModel server);
    // Never fails: the stage ends disconnected whatever the component did.
    QCoro::Task<> disconnect();
    // Why the last disconnect's stop failed (refused, the tool failed), or
    // empty when it stopped: a caller that must tell the user the truth asks.
    const QString &lastStopFailure() const { return m_lastStopFailure; }

    // Whether the server yields a configuration that connect can start.
    static bool hasConfig(const ServerModel &server);

    // The kill switch, handed to the component; fails with VpnException.
    QCoro::Task<> setBlockWhenDisconnected(bool on);

Q_SIGNALS:
    // The stage channel.
    void stageStream(VpnStages::VpnStage stage);
    // Delivered like the stages, ahead of the found tunnel's stages: it came
    // up at `since`.
    void liveTunnelFound(QDateTime since);
    // The tunnel's figures, delivered like the stages.
    void trafficStream(TunnelTraffic traffic);
    // After an initialisation, delivered behind whatever the component found
    // then (a tunnel already up, its figures): from here on the channel's
    // listeners hold the tunnel's state as it was at start.
    void initialised();

private:
    // Puts one value on the stage channel; listeners get it queued, after the
    // emitting call has returned.
    void _emit(VpnStage stage);
    void _announceInitialised();

    std::unique_ptr<TunnelComponent> m_component;
    bool m_initialized = false;
    QString m_lastStopFailure;
};
