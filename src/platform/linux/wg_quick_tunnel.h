#pragma once

#include "tunnel_component.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimer>

#include <chrono>
#include <optional>

// The cause in wg-quick's output, as one short sentence for the user: the
// first line that is neither an echoed command nor a framed warning, without
// any value it quotes. The whole output goes to the console only.
QString wgQuickFailureCause(const QString &output);

// True when the process may create and configure network interfaces. wg-quick
// re-runs itself through sudo unless it is started as root, so only root counts.
bool canManageInterfaces();

struct WgCommand {
    QStringList arguments;
    QByteArray input; // for /dev/stdin: a secret never on the command line
};

// How to start a fresh session with every peer of `wg show <interface> dump`:
// each peer is removed and added again with its settings in one `wg set`, so
// that no session is left and the keepalive the new peer sends at once (its
// keepalive goes from off to 1 s) has to begin with a handshake. The last
// command puts the configured keepalives back. `carried`: the peers' byte
// counts, which the removal resets.
struct WgRenewal {
    QList<WgCommand> commands;
    quint64 carriedReceived = 0;
    quint64 carriedSent = 0;
};
WgRenewal wgRenewal(const QString &interfaceName, const QString &dump);

// The Linux tunnel: wg-quick on a private 0600 configuration file (wg-quick
// falls back to the userspace wireguard-go when the kernel has no WireGuard),
// with the state read from `wg show` once a second.
//
// Stage reports: start reports denied (no root) or preparing, then connecting
// before `wg-quick up`; connected once `wg show` reports a handshake;
// reconnecting when the latest handshake is older than the stale limit and
// data has been sent since the peer last answered; disconnected when the
// interface vanishes or a start fails after preparing. stop reports
// disconnecting, then disconnected once `wg-quick down` is done. A tunnel of
// the interface found up at initialisation is taken over: liveTunnelFound,
// connecting, then what `wg show` tells.
class WgQuickTunnel : public TunnelComponent
{
    Q_OBJECT

public:
    struct Options {
        // Private folder for the configuration file; empty: "korvi-vpn" in the
        // user's runtime folder.
        QString runtimeDir;
        std::chrono::milliseconds pollInterval{1000};
        // Until the first handshake the state is asked for more often, so that
        // a peer further away than wg-quick's own set-up time shows connected
        // without waiting a whole poll interval; a silent peer falls back to
        // the normal interval after a while.
        std::chrono::milliseconds firstHandshakePollInterval{100};
        std::chrono::milliseconds firstHandshakeFastPollFor{5000};
        // WireGuard rejects a session after 180 s without a new handshake;
        // a tunnel that carries traffic makes a new one every two minutes.
        std::chrono::seconds staleHandshake{180};
        std::chrono::milliseconds commandTimeout{60000};
    };

    explicit WgQuickTunnel(QObject *parent = nullptr);
    explicit WgQuickTunnel(Options options, QObject *parent = nullptr);
    ~WgQuickTunnel() override;

    QCoro::Task<> initialize(QString interfaceName) override;
    // The peer address and the bundle identifier are not needed: wg-quick
    // reads the endpoint from the configuration.
    QCoro::Task<> start(QString serverAddress, QString config, QString bundleId) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> renewSession() override;

    // Where the configuration file of the interface is written.
    QString configPath() const;

    // Bytes of all peers, as `wg show` counts them.
    struct Transfer {
        quint64 received = 0;
        quint64 sent = 0;
    };

Q_SIGNALS:
    // Internal: a start or stop has finished, so a waiting one may go on.
    void operationFinished();

private:
    QCoro::Task<> waitForOtherOperation();
    // Ends the running start or stop, so that a waiting one may go on.
    void finishOperation();
    QCoro::Task<> bringDown();
    QCoro::Task<> poll();
    void writeConfig(const QString &config);
    void removeConfig();
    void report(Stage stage);
    void startPolling();
    Stage stageFor(qint64 handshakeAge, std::optional<Transfer> transfer);

    Options m_options;
    QString m_interface;
    QTimer m_pollTimer;
    bool m_operationRunning = false;
    bool m_up = false;
    bool m_polling = false;
    QDeadlineTimer m_fastPollUntil;
    Stage m_reported = Stage::disconnected;
    // The counters when the peer was last known to answer.
    std::optional<Transfer> m_lastAnswered;
    TunnelTraffic m_traffic;
    // Bytes of the sessions before the last renewal: the figures keep counting.
    Transfer m_carried;
    bool m_renewing = false;
    // Counts renewals, so that a poll that began before one is not taken for
    // the new session.
    quint64 m_renewals = 0;
};
