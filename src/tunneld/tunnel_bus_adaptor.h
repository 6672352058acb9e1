#pragma once

#include "tunnel_controller.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

// The interface com.pelm.vpn.Tunnel1 at /com/pelm/vpn/Tunnel1: the calls go
// to the controller with the caller's bus name as the bus daemon gives it,
// and the controller's changes go out as PropertiesChanged, so clients never
// poll. A call that changes something is answered when it is done.
class TunnelBusAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelm.vpn.Tunnel1")
    Q_PROPERTY(QString Stage READ stage)
    Q_PROPERTY(QString InterfaceName READ interfaceName)
    Q_PROPERTY(qulonglong ConnectedSince READ connectedSince)
    Q_PROPERTY(qulonglong LatestHandshake READ latestHandshake)
    Q_PROPERTY(qulonglong ReceivedBytes READ receivedBytes)
    Q_PROPERTY(qulonglong SentBytes READ sentBytes)
    Q_PROPERTY(QString LastError READ lastError)
    Q_PROPERTY(bool BlockWhenDisconnected READ blockWhenDisconnected)
    Q_PROPERTY(bool TrafficBlocked READ trafficBlocked)

public:
    TunnelBusAdaptor(TunnelController &controller, QDBusConnection bus, QObject *parent = nullptr);

    QString stage() const;
    QString interfaceName() const;
    qulonglong connectedSince() const;
    qulonglong latestHandshake() const;
    qulonglong receivedBytes() const;
    qulonglong sentBytes() const;
    QString lastError() const;
    bool blockWhenDisconnected() const;
    bool trafficBlocked() const;

public Q_SLOTS:
    // Brings the tunnel up with a wg-quick configuration text.
    void Connect(const QString &config);
    void Disconnect();
    // While on, nothing leaves the machine outside the tunnel from a connect
    // until a disconnect, also when the tunnel drops.
    void SetBlockWhenDisconnected(bool on);

private:
    void announce(const QVariantMap &changed);

    TunnelController &m_controller;
    QDBusConnection m_bus;
};
