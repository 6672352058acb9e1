#pragma once

#include "default_routes.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

// Tells when the machine's default route changes (another network, a new
// gateway, an interface gone), from the kernel's route and link
// notifications. A change is told once things have settled: joining a network
// writes several routes in a row.
class RouteWatcher : public QObject
{
    Q_OBJECT

public:
    // `tunnelInterface`: routes through it are the tunnel's own.
    explicit RouteWatcher(QString tunnelInterface, std::chrono::milliseconds settleTime = std::chrono::seconds(1),
                          QObject *parent = nullptr);
    ~RouteWatcher() override;

    // Opens the netlink socket and asks for the routes there are; false, with
    // the reason logged, when the kernel refuses.
    bool start();

Q_SIGNALS:
    void defaultRouteChanged();

private:
    void requestRoutes();
    void readMessages();

    QString m_tunnelInterface;
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_settle;
    DefaultRoutes m_routes;
    // Until the first dump is read, routes are what was there, not changes.
    bool m_known = false;
};
