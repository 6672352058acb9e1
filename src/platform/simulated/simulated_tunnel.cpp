/*
 * Plays a scripted tunnel without touching the system. Every operation records its arguments in
 * calls and waits while the script holds. It then either throws the scripted failure or reports
 * the scripted stages. Start and stop bump a generation counter, so stages still waiting on timers
 * from an earlier operation are dropped once a newer one begins.
 */
#include "simulated_tunnel.h"

#include <QCoroSignal>
#include <QTimer>

SimulatedTunnel::SimulatedTunnel(QObject *parent)
    : SimulatedTunnel(Script{}, parent)
{ }

SimulatedTunnel::SimulatedTunnel(Script script, QObject *parent)
    : TunnelComponent(parent)
    , script(std::move(script))
{ }

QCoro::Task<> SimulatedTunnel::initialize(QString interfaceName)
{
    ++calls.initialize;
    calls.interfaceName = interfaceName;
    co_await waitWhileHeld();
    if (script.initializeFailure)
        throw TunnelError(*script.initializeFailure);
    // The discovery is queued behind the current call rather than emitted inside it, and connected
    // follows right after liveTunnelFound.
    if (const auto since = script.liveSince) {
        QMetaObject::invokeMethod(
            this,
            [this, since] {
                Q_EMIT liveTunnelFound(*since);
                reportStage(Stage::connected);
            },
            Qt::QueuedConnection);
    }
}

QCoro::Task<> SimulatedTunnel::start(QString serverAddress, QString config, QString bundleId)
{
    ++calls.start;
    calls.serverAddress = serverAddress;
    calls.config = config;
    calls.bundleId = bundleId;
    ++m_generation;
    co_await waitWhileHeld();
    if (script.startFailure) {
        if (script.failureStage)
            reportStage(*script.failureStage);
        throw TunnelError(*script.startFailure);
    }
    play(script.startStages);
}

QCoro::Task<> SimulatedTunnel::stop()
{
    ++calls.stop;
    ++m_generation;
    co_await waitWhileHeld();
    if (script.stopFailure)
        throw TunnelError(*script.stopFailure);
    play(script.stopStages);
}

void SimulatedTunnel::release()
{
    script.hold = false;
    Q_EMIT released();
}

void SimulatedTunnel::reportStage(Stage stage)
{
    Q_EMIT stageReported(stage);
}

QCoro::Task<> SimulatedTunnel::waitWhileHeld()
{
    // Loops so that an operation woken by released waits again if hold has been set once more
    // before it resumes.
    while (script.hold)
        co_await qCoro(this, &SimulatedTunnel::released);
}

void SimulatedTunnel::play(QList<Stage> stages)
{
    // With no delay the whole list is reported before start or stop returns, and no generation
    // check is needed.
    if (script.stepDelay.count() == 0) {
        for (Stage stage : std::as_const(stages))
            reportStage(stage);
        return;
    }
    // Delays accumulate. With 600 ms steps and three stages, reports fire at 600, 1200 and 1800
    // ms. Each fires only if no start or stop came in between.
    const int generation = m_generation;
    auto delay = script.stepDelay;
    for (Stage stage : std::as_const(stages)) {
        QTimer::singleShot(delay, this, [this, stage, generation] {
            if (generation == m_generation)
                reportStage(stage);
        });
        delay += script.stepDelay;
    }
}

QCoro::Task<> SimulatedTunnel::setBlockWhenDisconnected(bool on)
{
    // Honours the hold like the other operations, and records the setting only when no failure is
    // scripted.
    co_await waitWhileHeld();
    if (script.blockFailure)
        throw TunnelError(*script.blockFailure);
    calls.blockWhenDisconnected = on;
}
