/*
 * Drives the tunnel's Windows service from the Qt side. Each blocking service call goes through
 * offThread, which runs it on the thread pool and returns an Outcome carrying any failure as text.
 * Each coroutine checks a QPointer after every await, because the object may be destroyed before
 * it resumes. waitForOtherOperation and finishOperation make start and stop take turns through
 * m_operationRunning and the operationFinished signal. While the tunnel is up, a timer drives
 * poll, which turns the service state and handshake age into a stage and reports only changes.
 */
#include "windows_service_tunnel.h"

#include "privilege.h"
#include "tunnel_config.h"
#include "tunnel_names.h"
#include "tunnel_service.h"
#include "tunnel_stage.h"
#include "windows_error.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a blocking call on the pool thread came back with.
struct Outcome {
    QString error;
    // Set only for a WindowsError carrying ERROR_ACCESS_DENIED, so start can report denied instead
    // of disconnected.
    bool accessDenied = false;
    korvi::win::ServiceState state = korvi::win::ServiceState::notInstalled;
    // Filled only by poll, and only while the service is running.
    std::optional<korvi::win::TunnelStatus> status;
};

// Runs `work` on Qt's thread pool and resumes on this thread with its
// outcome; failures come back as text, never as exceptions across threads.
template<typename Work>
QCoro::Task<Outcome> offThread(Work work)
{
    // `work` is moved into the pool lambda, so its captures (the shared service, the configuration
    // text) live on that thread. Exceptions are caught there and never cross back.
    co_return co_await QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            work(outcome);
        } catch (const korvi::win::WindowsError &error) {
            outcome.error = QString::fromUtf8(error.what());
            outcome.accessDenied = error.code() == ERROR_ACCESS_DENIED;
        } catch (const std::exception &error) {
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    });
}

// A one-to-one mapping; the final return covers values outside the enum.
TunnelComponent::Stage componentStage(korvi::win::TunnelStage stage)
{
    using Core = korvi::win::TunnelStage;
    using Stage = TunnelComponent::Stage;
    switch (stage) {
    case Core::connected:
        return Stage::connected;
    case Core::connecting:
        return Stage::connecting;
    case Core::disconnecting:
        return Stage::disconnecting;
    case Core::disconnected:
        return Stage::disconnected;
    case Core::waitingForConnection:
        return Stage::waitingForConnection;
    case Core::authenticating:
        return Stage::authenticating;
    case Core::reconnecting:
        return Stage::reconnecting;
    case Core::noConnection:
        return Stage::noConnection;
    case Core::preparing:
        return Stage::preparing;
    case Core::denied:
        return Stage::denied;
    case Core::exiting:
        return Stage::exiting;
    }
    return Stage::disconnected;
}

QString besideProgram(const QString &name)
{
    // Example: a program in C:/App with name "Data" gives C:\App\Data.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/' + name);
}

} // namespace

WindowsServiceTunnel::WindowsServiceTunnel(QObject *parent)
    : WindowsServiceTunnel(Options{}, parent)
{
}

WindowsServiceTunnel::WindowsServiceTunnel(Options options, QObject *parent)
    : TunnelComponent(parent)
    , m_options(std::move(options))
{
    if (m_options.configFolder.isEmpty())
        m_options.configFolder = besideProgram(u"Data"_s);
    if (m_options.serviceExecutable.isEmpty())
        m_options.serviceExecutable = besideProgram(u"korvi-tunnel-service.exe"_s);
    // The timer normally runs at this interval; startPolling starts it at the faster
    // first-handshake interval, and poll later switches it back.
    m_pollTimer.setInterval(m_options.pollInterval);
    QObject::connect(&m_pollTimer, &QTimer::timeout, this, [this] { poll(); });
}

// The tunnel itself is left as it is: it belongs to the system, not to this
// object, and the program ends right after.
WindowsServiceTunnel::~WindowsServiceTunnel() = default;

QCoro::Task<> WindowsServiceTunnel::initialize(QString interfaceName)
{
    const std::wstring name = interfaceName.toStdWString();
    // The name is checked before it goes into the service's name and options.
    if (!korvi::win::isValidTunnelName(name))
        throw TunnelError(u"Invalid interface name: "_s + interfaceName);
    korvi::win::TunnelServiceOptions options;
    options.interfaceName = name;
    options.configFolder = m_options.configFolder.toStdWString();
    options.serviceExecutable = m_options.serviceExecutable.toStdWString();
    options.displayName = (u"PELM Ruzuvodoz VPN tunnel ("_s + interfaceName + u')').toStdWString();
    // A new service object is made on each initialize; every pool job captures this shared_ptr
    // rather than `this`.
    m_service = std::make_shared<korvi::win::TunnelService>(std::move(options));

    // A tunnel left running by an earlier run of this program is taken over,
    // so its state shows and it can be stopped.
    QPointer self(this);
    const Outcome outcome = co_await offThread([service = m_service](Outcome &result) { result.state = service->state(); });
    // If the object was destroyed while the pool ran, no member may be touched.
    if (!self)
        co_return;
    // A failed query counts as no tunnel, so nothing is taken over.
    if (outcome.error.isEmpty()
        && (outcome.state == korvi::win::ServiceState::running || outcome.state == korvi::win::ServiceState::startPending)) {
        m_up = true;
        // Connecting stands until the first poll works out the real stage, which it reports only
        // if it differs.
        m_reported = Stage::connecting;
        startPolling();
    }
}

QCoro::Task<> WindowsServiceTunnel::start(QString serverAddress, QString config, QString bundleId)
{
    Q_UNUSED(serverAddress)
    Q_UNUSED(bundleId)
    if (!m_service)
        throw TunnelError(u"The tunnel was not initialised."_s);
    QPointer self(this);
    co_await waitForOtherOperation();
    if (!self)
        co_return;
    // The guard clears the busy flag on every exit, each throw below included, and skips that step
    // if the object is gone.
    const auto finished = qScopeGuard([self] {
        if (self)
            self->finishOperation();
    });

    // The elevation check comes before any service work, so a user without rights gets denied
    // straight away.
    if (!korvi::win::isElevated()) {
        report(Stage::denied);
        throw TunnelError(QString::fromStdString(korvi::win::administratorRightsNeeded("creating the tunnel service")));
    }
    report(Stage::preparing);
    if (m_up) {
        co_await bringDown();
        if (!self)
            co_return;
        // Preparing is reported again because bringDown has just reported disconnected.
        report(Stage::preparing);
    }
    const QString problem = TunnelConfig::wgQuickConfigProblem(config);
    if (!problem.isEmpty()) {
        report(Stage::disconnected);
        throw TunnelError(problem);
    }

    report(Stage::connecting);
    std::string text = config.toStdString();
    // Makes sure the last configuration line ends with a newline before the text is handed to the
    // service.
    if (!text.ends_with('\n'))
        text += '\n';
    const Outcome outcome = co_await offThread([service = m_service, text = std::move(text)](Outcome &) mutable {
        // The pool's copy of the configuration is zeroed when the job ends, whether start returns
        // or throws.
        const auto forget = qScopeGuard([&text] { std::fill(text.begin(), text.end(), '\0'); });
        service->start(text);
    });
    if (!self)
        co_return;
    if (!outcome.error.isEmpty()) {
        report(outcome.accessDenied ? Stage::denied : Stage::disconnected);
        throw TunnelError(outcome.error);
    }
    // The tunnel is marked up only once the service has started; poll and stop act only while m_up
    // is set.
    m_up = true;
    startPolling();
}

QCoro::Task<> WindowsServiceTunnel::stop()
{
    QPointer self(this);
    co_await waitForOtherOperation();
    if (!self)
        co_return;
    const auto finished = qScopeGuard([self] {
        if (self)
            self->finishOperation();
    });
    // A stop while nothing is up still takes its turn and then does nothing.
    if (m_up)
        co_await bringDown();
}

void WindowsServiceTunnel::startPolling()
{
    // Opens the fast-poll window: by default 100 ms polls for up to 5 s.
    m_fastPollUntil.setRemainingTime(m_options.firstHandshakeFastPollFor);
    m_pollTimer.start(m_options.firstHandshakePollInterval);
    // A zero-delay single shot polls at once instead of after the first interval.
    QTimer::singleShot(0, this, [this] { poll(); });
}

void WindowsServiceTunnel::finishOperation()
{
    m_operationRunning = false;
    // Queued: the waiting operation resumes after this one has returned. The
    // call is dropped if the tunnel object is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT operationFinished(); }, Qt::QueuedConnection);
}

QCoro::Task<> WindowsServiceTunnel::waitForOtherOperation()
{
    // A loop rather than one wait: several waiters wake on the same signal, the first to resume
    // takes the flag, and the others see it set and wait again.
    while (m_operationRunning)
        co_await qCoro(this, &WindowsServiceTunnel::operationFinished);
    m_operationRunning = true;
}

QCoro::Task<> WindowsServiceTunnel::bringDown()
{
    QPointer self(this);
    // The timer stops first so no poll can report a stage while the stop is in flight.
    m_pollTimer.stop();
    report(Stage::disconnecting);
    const Outcome outcome = co_await offThread([service = m_service](Outcome &) { service->stop(); });
    if (!self)
        co_return;
    if (!outcome.error.isEmpty()) {
        // On failure the tunnel still counts as up, and polling resumes at the timer's current
        // interval.
        m_pollTimer.start();
        throw TunnelError(outcome.error);
    }
    m_up = false;
    report(Stage::disconnected);
}

QCoro::Task<> WindowsServiceTunnel::poll()
{
    // Skips overlapping polls, and any poll while the tunnel is down or a start or stop holds the
    // turn.
    if (m_polling || !m_up || m_operationRunning)
        co_return;
    QPointer self(this);
    m_polling = true;
    const Outcome outcome = co_await offThread([service = m_service](Outcome &result) {
        result.state = service->state();
        if (result.state == korvi::win::ServiceState::running)
            result.status = service->status();
    });
    if (!self)
        co_return;
    m_polling = false;
    const bool handshake = outcome.status && outcome.status->lastHandshakeSeconds != 0;
    // The timer returns to the normal interval once a handshake shows or the fast window ends.
    // Example: with the defaults, a handshake seen at 300 ms switches the timer to 1000 ms early;
    // a silent peer switches after 5 s.
    if (m_pollTimer.interval() != m_options.pollInterval.count() && (handshake || m_fastPollUntil.hasExpired()))
        m_pollTimer.setInterval(m_options.pollInterval);
    // A failed query, or a start or stop that took over: nothing new to report.
    if (!outcome.error.isEmpty() || !m_up || m_operationRunning)
        co_return;

    if (outcome.state == korvi::win::ServiceState::notInstalled || outcome.state == korvi::win::ServiceState::stopped) {
        // The tunnel ended by itself (or was stopped from outside): its
        // service and configuration go too.
        m_pollTimer.stop();
        m_up = false;
        // The outcome of this stop is ignored, because the tunnel is already counted as gone.
        co_await offThread([service = m_service](Outcome &) { service->stop(); });
        if (!self)
            co_return;
        report(Stage::disconnected);
        co_return;
    }
    // The stage comes from the service state, the handshake status, the current time in seconds
    // and the stale limit (180 s by default).
    const Stage stage = componentStage(korvi::win::stageForService(
        outcome.state, outcome.status, QDateTime::currentSecsSinceEpoch(), m_options.staleHandshake.count()));
    if (stage != m_reported)
        report(stage);
}

void WindowsServiceTunnel::report(Stage stage)
{
    // Every report updates m_reported, which poll compares against so that it reports only
    // changes.
    m_reported = stage;
    Q_EMIT stageReported(stage);
}
