#pragma once

#include "authority.h"
#include "message_exception.h"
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
class TunnelController : public QObject
{
    Q_OBJECT

public:
    TunnelController(std::unique_ptr<TunnelComponent> tunnel, Authority &authority, QObject *parent = nullptr);
    ~TunnelController() override;

    // Takes over a tunnel that is already up.
    QCoro::Task<> initialize();

    // `caller`: the caller's unique bus name; `interactive`: it allows an
    // authentication prompt. Fail with BusError.
    QCoro::Task<> connectTunnel(QString caller, bool interactive, QString config);
    QCoro::Task<> disconnectTunnel(QString caller, bool interactive);

    // The interface's properties by their bus names (Stage, InterfaceName,
    // ConnectedSince, LatestHandshake, ReceivedBytes, SentBytes, LastError).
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

    std::unique_ptr<TunnelComponent> m_tunnel;
    Authority &m_authority;
    TunnelComponent::Stage m_stage = TunnelComponent::Stage::disconnected;
    QDateTime m_connectedSince;
    TunnelTraffic m_traffic;
    QString m_lastError;
};
