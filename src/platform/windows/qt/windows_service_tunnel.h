#pragma once

#include "tunnel_component.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

namespace korvi::win {
class TunnelService;
}

// The Windows tunnel: WireGuard's embeddable tunnel library in a Windows
// service of its own ("WireGuardTunnel$<interface>"), run by our service
// executable from the configuration written to a folder that only SYSTEM and
// Administrators can read. The service manager's calls block, so they run on
// Qt's thread pool; the state is polled from the service and the tunnel's
// control pipe.
//
// Stage reports: start reports denied (not elevated) or preparing, then
// connecting while the service is created and started; connected once the
// control pipe shows a handshake no older than the stale limit; reconnecting
// when the latest handshake grows older; disconnected when the service stops
// by itself or a start fails after preparing. stop reports disconnecting,
// then disconnected once the service is stopped and removed.
class WindowsServiceTunnel : public TunnelComponent
{
    Q_OBJECT

public:
    struct Options {
        // Empty: "Data" beside the program.
        QString configFolder;
        // Empty: korvi-tunnel-service.exe beside the program.
        QString serviceExecutable;
        std::chrono::milliseconds pollInterval{1000};
        // Until the first handshake the state is asked for more often, as on
        // Linux; a silent peer falls back to the normal interval after a while.
        std::chrono::milliseconds firstHandshakePollInterval{100};
        std::chrono::milliseconds firstHandshakeFastPollFor{5000};
        std::chrono::seconds staleHandshake{180};
    };

    explicit WindowsServiceTunnel(QObject *parent = nullptr);
    explicit WindowsServiceTunnel(Options options, QObject *parent = nullptr);
    ~WindowsServiceTunnel() override;

    QCoro::Task<> initialize(QString interfaceName) override;
    // The peer address and the bundle identifier are not needed: the tunnel
    // reads the endpoint from the configuration.
    QCoro::Task<> start(QString serverAddress, QString config, QString bundleId) override;
    QCoro::Task<> stop() override;

Q_SIGNALS:
    // Internal: a start or stop has finished, so a waiting one may go on.
    void operationFinished();

private:
    QCoro::Task<> waitForOtherOperation();
    void finishOperation();
    QCoro::Task<> bringDown();
    QCoro::Task<> poll();
    void report(Stage stage);
    void startPolling();

    Options m_options;
    // Shared with the pool thread that may still use it when this object goes.
    std::shared_ptr<korvi::win::TunnelService> m_service;
    QTimer m_pollTimer;
    bool m_operationRunning = false;
    bool m_up = false;
    bool m_polling = false;
    QDeadlineTimer m_fastPollUntil;
    Stage m_reported = Stage::disconnected;
};
