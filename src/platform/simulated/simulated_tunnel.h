#pragma once

#include "tunnel_component.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// A tunnel component that plays a script instead of touching the system. Unit
// tests script its reports and failures; the demo and the screenshots use it
// to show a whole connection without any network or privileges.
class SimulatedTunnel : public TunnelComponent
{
    Q_OBJECT

public:
    struct Script {
        // Reported after a start has been accepted, and during a stop.
        QList<Stage> startStages{Stage::preparing, Stage::connecting, Stage::connected};
        QList<Stage> stopStages{Stage::disconnecting, Stage::disconnected};
        // Pause before each reported stage; zero reports them inside the call.
        std::chrono::milliseconds stepDelay{0};
        // An operation with a failure set fails with that text; a failed start
        // first reports `failureStage` when one is set (denied, for example).
        std::optional<QString> initializeFailure;
        std::optional<QString> startFailure;
        std::optional<QString> stopFailure;
        std::optional<QString> blockFailure;
        std::optional<Stage> failureStage;
        // A tunnel found up at initialisation, and since when: reported queued
        // behind it, like a platform tunnel left up by an earlier run.
        std::optional<QDateTime> liveSince;
        // While set, every operation waits until release().
        bool hold = false;
    };

    // What the component was asked.
    struct Calls {
        int initialize = 0;
        int start = 0;
        int stop = 0;
        QString interfaceName;
        QString serverAddress;
        QString config;
        QString bundleId;
        std::optional<bool> blockWhenDisconnected;
    };

    explicit SimulatedTunnel(QObject *parent = nullptr);
    explicit SimulatedTunnel(Script script, QObject *parent = nullptr);

    QCoro::Task<> initialize(QString interfaceName) override;
    QCoro::Task<> start(QString serverAddress, QString config, QString bundleId) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> setBlockWhenDisconnected(bool on) override;

    // Lets held operations go on.
    void release();
    // Reports one stage at once, as the tunnel might at any time.
    void reportStage(Stage stage);
    void reportTraffic(const TunnelTraffic &traffic) { Q_EMIT trafficReported(traffic); }

    Script script;
    Calls calls;

Q_SIGNALS:
    void released();

private:
    QCoro::Task<> waitWhileHeld();
    void play(QList<Stage> stages);

    // Bumped by every start and stop so stages still pending from an earlier
    // one are dropped.
    int m_generation = 0;
};
