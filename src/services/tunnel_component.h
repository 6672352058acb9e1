#pragma once

#include "message_exception.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

// Failure of a tunnel component operation; the text describes the cause and
// is classified by the tunnel service.
class TunnelError : public MessageException
{
public:
    using MessageException::MessageException;
};

// What a tunnel that is up has carried, as far as the platform tells.
struct TunnelTraffic {
    QDateTime latestHandshake; // invalid: none yet
    quint64 received = 0;      // bytes
    quint64 sent = 0;
    bool operator==(const TunnelTraffic &) const = default;
};

// The platform's tunnel: brings one WireGuard interface up and down and
// reports what it is doing as one of eleven stages.
class TunnelComponent : public QObject
{
    Q_OBJECT

public:
    enum class Stage {
        connected,
        connecting,
        disconnecting,
        disconnected,
        waitingForConnection,
        authenticating,
        reconnecting,
        noConnection,
        preparing,
        denied,
        exiting,
    };
    Q_ENUM(Stage)

    using QObject::QObject;

    // Completes when the component is ready to start tunnels on that interface
    // and knows what is there already; a tunnel found up is reported queued,
    // right behind (whoever initialises subscribes once this returns).
    virtual QCoro::Task<> initialize(QString interfaceName) = 0;
    // Completes when the start request has been accepted (the tunnel may still
    // be connecting); the stage reports tell the rest.
    virtual QCoro::Task<> start(QString serverAddress, QString config, QString bundleId) = 0;
    // Completes when the tunnel is stopped.
    virtual QCoro::Task<> stop() = 0;

    // While on, from a start until a stop, nothing leaves the machine other
    // than through the tunnel, also when the tunnel drops unexpectedly.
    // Applies to a running tunnel at once. Fails with TunnelError where the
    // platform cannot block.
    virtual QCoro::Task<> setBlockWhenDisconnected(bool on);

    // The network under a connected tunnel changed (a resume, a new default
    // route): start a fresh session with the peer now rather than when the
    // protocol's own timers get to it. Reports reconnecting, then connected
    // once the peer answers. Nothing where the platform renews by itself.
    virtual QCoro::Task<> renewSession();

Q_SIGNALS:
    void stageReported(TunnelComponent::Stage stage);
    // At initialisation: a tunnel of this interface is already up (left by an
    // earlier run, or run by a service), and came up at `since`, as far as the
    // platform can tell. Its stage reports follow.
    void liveTunnelFound(QDateTime since);
    // While a tunnel is up, when its figures change.
    void trafficReported(TunnelTraffic traffic);
};
