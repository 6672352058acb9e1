/*
 * Wraps the VPN service for the screens. Stage reports from the service, and those made by connect
 * and disconnect, all pass through _setStage, which updates the connected-time counter and the
 * traffic figures before emitting changed. A one-second timer counts seconds while connected; a
 * tunnel found up at start seeds the count from when it came up. connect and disconnect raise the
 * busy flag and keep the last failure's text. init starts the service and wires its signals, the
 * wiring only on the first call.
 */
#include "vpn_provider.h"

#include "console.h"
#include "vpn_service.h"

#include <algorithm>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<> initService(VpnService *service)
{
    try {
        co_await service->init();
    } catch (const std::exception &failure) {
        // Only logged; the provider stays usable, with the stage it had.
        qCWarning(lcTunnel).noquote() << (u"VPN Provider init error: "_s + QString::fromUtf8(failure.what()));
    }
}

} // namespace

VpnProvider::VpnProvider(VpnService &service, QObject *parent)
    : QObject(parent)
    , m_vpnService(service)
{
    m_timer.setInterval(1000);
    // Each tick adds one second and emits only elapsedChanged.
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        ++m_elapsed;
        Q_EMIT elapsedChanged();
    });
}

void VpnProvider::init()
{
    // Started, not awaited: the service lives as long as the program.
    initService(&m_vpnService);
    // The stored connection stops the signals from being wired twice when init is called again;
    // initService still runs on each call.
    if (!m_stageSubscription) {
        m_stageSubscription =
            QObject::connect(&m_vpnService, &VpnService::stageStream, this, &VpnProvider::_onStageEvent);
        // A tunnel that outlived the window: its time counts from when it
        // came up, not from this start.
        QObject::connect(&m_vpnService, &VpnService::liveTunnelFound, this,
                         [this](QDateTime since) { m_liveTunnelSince = since; });
        QObject::connect(&m_vpnService, &VpnService::trafficStream, this, &VpnProvider::setTraffic);
        QObject::connect(&m_vpnService, &VpnService::initialised, this, [this] {
            // stateKnownChanged fires once, on the first initialised report.
            if (m_stateKnown)
                return;
            m_stateKnown = true;
            Q_EMIT stateKnownChanged();
        });
    }
}

QCoro::Task<> VpnProvider::connect(ServerModel server)
{
    // A connect made while a request runs returns at once, without an error.
    if (m_isBusy)
        co_return;
    m_isBusy = true;
    m_errorMessage.reset();
    _setStage(VpnStage::connecting);

    std::exception_ptr failure;
    QString message;
    try {
        co_await m_vpnService.connect(std::move(server));
    } catch (const std::exception &error) {
        // The failure is kept as an exception_ptr and rethrown below, so the caller gets the
        // service's own exception type after the state is updated.
        failure = std::current_exception();
        message = QString::fromUtf8(error.what());
    }

    if (failure) {
        // If a stage event has already moved to disconnected or disconnecting while connect ran,
        // that stage stands and no error text is set.
        if (m_stage != VpnStage::disconnected && m_stage != VpnStage::disconnecting) {
            m_errorMessage = message;
            _setStage(VpnStage::disconnected);
        }
        m_isBusy = false;
        Q_EMIT changed();
        std::rethrow_exception(failure);
    }
    m_isBusy = false;
    Q_EMIT changed();
}

QCoro::Task<> VpnProvider::disconnect()
{
    // Already down or going down: nothing is done and nothing is emitted.
    if (m_stage == VpnStage::disconnected || m_stage == VpnStage::disconnecting)
        co_return;
    m_isBusy = true;
    m_errorMessage.reset();
    Q_EMIT changed();

    try {
        co_await m_vpnService.disconnect();
    } catch (const std::exception &error) {
        m_errorMessage = QString::fromUtf8(error.what());
    }

    m_isBusy = false;
    // Ends in disconnected whether or not the service call failed; a failure only leaves its text
    // behind.
    _setStage(VpnStage::disconnected);
}

void VpnProvider::_onStageEvent(VpnStage stage)
{
    _setStage(stage);
}

void VpnProvider::_setStage(VpnStage stage)
{
    const int elapsedBefore = m_elapsed;
    m_stage = stage;
    _syncTimer(stage);
    Q_EMIT changed();
    // Emitted only when _syncTimer moved the count, e.g. from 42 to 0 on a disconnect.
    if (m_elapsed != elapsedBefore)
        Q_EMIT elapsedChanged();
}

void VpnProvider::_syncTimer(VpnStage stage)
{
    switch (stage) {
    case VpnStage::connected:
        // Example: a tunnel found up 30 seconds before its first connected report starts at 30. A
        // since time in the future clamps to 0.
        m_elapsed = m_liveTunnelSince.isValid()
            ? int(std::max<qint64>(0, m_liveTunnelSince.secsTo(QDateTime::currentDateTimeUtc())))
            : 0;
        // Cleared so that a later connect in the same run counts from zero.
        m_liveTunnelSince = {};
        m_timer.start();
        break;
    case VpnStage::disconnected:
    case VpnStage::noConnection:
    case VpnStage::exiting:
        m_timer.stop();
        m_elapsed = 0;
        m_liveTunnelSince = {};
        // Traffic is zeroed only on disconnected; noConnection and exiting keep the last figures.
        if (stage == VpnStage::disconnected)
            setTraffic({});
        break;
    case VpnStage::connecting:
    case VpnStage::authenticating:
    case VpnStage::disconnecting:
    case VpnStage::reconnect:
        break;
    }
}

void VpnProvider::setTraffic(const TunnelTraffic &traffic)
{
    // Equal figures emit nothing, so repeated traffic reports cost no re-evaluation.
    if (traffic == m_traffic)
        return;
    m_traffic = traffic;
    Q_EMIT trafficChanged();
}
