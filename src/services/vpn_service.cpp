#include "vpn_service.h"

#include "stage_mapping.h"
#include "tunnel_config.h"

#include "console.h"
#include "vpn_exception.h"

#include <QStringList>


using namespace Qt::Literals::StringLiterals;

namespace {

const QString kInterfaceName = u"rozizar"_s;
const QString kBundleId = u"com.pelm.vpn"_s;

QString currentFailureText()
{
    try {
        throw;
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

} // namespace

VpnService::VpnService(std::unique_ptr<TunnelComponent> component, QObject *parent)
    : QObject(parent)
    , m_component(std::move(component))
{ }

VpnService::~VpnService() = default;

QCoro::Task<> VpnService::init()
{
    if (m_initialized)
        co_return;
    m_initialized = true;
    try {
        co_await m_component->initialize(kInterfaceName);
        QObject::connect(m_component.get(), &TunnelComponent::liveTunnelFound, this, [this](QDateTime since) {
            QMetaObject::invokeMethod(
                this, [this, since] { Q_EMIT liveTunnelFound(since); }, Qt::QueuedConnection);
        });
        QObject::connect(m_component.get(), &TunnelComponent::trafficReported, this, [this](TunnelTraffic traffic) {
            QMetaObject::invokeMethod(
                this, [this, traffic] { Q_EMIT trafficStream(traffic); }, Qt::QueuedConnection);
        });
        QObject::connect(m_component.get(), &TunnelComponent::stageReported, this,
                         [this](TunnelComponent::Stage stage) { _emit(VpnStages::_mapStage(stage)); });
        qCDebug(lcTunnel).noquote() << u"--- WireGuard initialized successfully ---"_s;
    } catch (...) {
        qCWarning(lcTunnel).noquote() << (u"--- Failed to initialize WireGuard: "_s + currentFailureText() + u" ---"_s);
        m_initialized = false;
        _announceInitialised();
        throw;
    }
    _announceInitialised();
}

QCoro::Task<> VpnService::connect(ServerModel server)
{
    // Their keys are placeholders: a tunnel to them would route all traffic
    // into a peer that does not exist.
    if (server.demo)
        throw VpnException::demoServer();
    const QString config = server.wireGuardConfig().trimmed();
    // Masked here as well as by the console's handler: a test runner puts
    // its own handler in place, and the key stays hidden there too.
    qCDebug(lcTunnel).noquote() << maskCredentials(u"SERVER CONFIG: "_s + config);
    if (config.isEmpty())
        throw VpnException::noConfig();

    const QString optimized = TunnelConfig::_optimizeConfig(config);
    qCDebug(lcTunnel).noquote() << maskCredentials(u"OPTIMIZED SERVER CONFIG:\n"_s + optimized);
    _emit(VpnStage::connecting);

    try {
        co_await init();
        co_await m_component->start(server.serverAddressForPlugin(), optimized, kBundleId);
    } catch (...) {
        _emit(VpnStage::disconnected);
        throw VpnException::fromStartFailure(currentFailureText());
    }
}

QCoro::Task<> VpnService::setBlockWhenDisconnected(bool on)
{
    try {
        co_await init();
        co_await m_component->setBlockWhenDisconnected(on);
    } catch (const std::exception &failure) {
        throw VpnException(VpnException::Kind::other, QString::fromUtf8(failure.what()));
    }
}

bool VpnService::hasConfig(const ServerModel &server)
{
    return !server.wireGuardConfig().trimmed().isEmpty();
}

QCoro::Task<> VpnService::disconnect()
{
    _emit(VpnStage::disconnecting);
    m_lastStopFailure.clear();
    try {
        co_await m_component->stop();
    } catch (...) {
        m_lastStopFailure = currentFailureText();
        qCWarning(lcTunnel).noquote() << (u"Failed to stop VPN: "_s + m_lastStopFailure);
    }
    _emit(VpnStage::disconnected);
}

void VpnService::_announceInitialised()
{
    // The component reports what it found queued, right behind its
    // initialisation; those reports are put on the channel one turn later,
    // and the channel delivers queued too: a second turn puts this after them.
    QMetaObject::invokeMethod(
        this,
        [this] { QMetaObject::invokeMethod(this, [this] { Q_EMIT initialised(); }, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

void VpnService::_emit(VpnStage stage)
{
    QMetaObject::invokeMethod(
        this, [this, stage] { Q_EMIT stageStream(stage); }, Qt::QueuedConnection);
}
