#include "services/vpn_service.h"

#include "services/vpn_exception.h"
#include "utils/console.h"

#include <QStringList>

#include <algorithm>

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

bool containsAny(const QString &text, std::initializer_list<QStringView> needles)
{
    return std::any_of(needles.begin(), needles.end(),
                       [&text](QStringView needle) { return text.contains(needle); });
}

// Turns a failed start into a message the user can act on.
QString startFailureMessage(const QString &cause)
{
    const QString lower = cause.toLower();
    if (containsAny(lower, {u"admin", u"privilege", u"access is denied", u"access", u"denied",
                            u"service manager"}))
        return u"Please close the app and run it as Administrator."_s;
    if (containsAny(lower, {u"failed to start the service", u"start the service", u"socketexception",
                            u"network", u"host lookup"}))
        return u"Failed to start connection. Please check your internet connection."_s;
    return u"Failed to start VPN: "_s + cause;
}

} // namespace

VpnService::VpnService(std::unique_ptr<TunnelComponent> component, QObject *parent)
    : QObject(parent)
    , m_component(std::move(component))
{
}

VpnService::~VpnService() = default;

QCoro::Task<> VpnService::init()
{
    if (m_initialized)
        co_return;
    m_initialized = true;
    try {
        co_await m_component->initialize(kInterfaceName);
        QObject::connect(m_component.get(), &TunnelComponent::stageReported, this,
                         [this](TunnelComponent::Stage stage) { _emit(_mapStage(stage)); });
        consoleLine(u"--- WireGuard initialized successfully ---"_s);
    } catch (...) {
        consoleLine(u"--- Failed to initialize WireGuard: "_s + currentFailureText() + u" ---"_s);
        m_initialized = false;
        throw;
    }
}

QCoro::Task<> VpnService::connect(ServerModel server)
{
    const QString config = server.wireGuardConfig().trimmed();
    // consoleLine masks the PrivateKey value; doing it here as well keeps the
    // key out of the line even if the sink is replaced.
    consoleLine(u"SERVER CONFIG: "_s + maskCredentials(config));
    if (config.isEmpty())
        throw VpnException(u"Real config not found from server."_s);

    const QString optimized = _optimizeConfig(config);
    consoleLine(u"OPTIMIZED SERVER CONFIG:\n"_s + maskCredentials(optimized));
    _emit(VpnStage::connecting);

    try {
        co_await init();
        co_await m_component->start(server.serverAddressForPlugin(), optimized, kBundleId);
    } catch (...) {
        _emit(VpnStage::disconnected);
        throw VpnException(startFailureMessage(currentFailureText()));
    }
}

QCoro::Task<> VpnService::disconnect()
{
    _emit(VpnStage::disconnecting);
    try {
        co_await m_component->stop();
    } catch (...) {
        consoleLine(u"Failed to stop VPN: "_s + currentFailureText());
    }
    _emit(VpnStage::disconnected);
}

void VpnService::_emit(VpnStage stage)
{
    QMetaObject::invokeMethod(
        this, [this, stage] { Q_EMIT stageStream(stage); }, Qt::QueuedConnection);
}

VpnStage VpnService::_mapStage(TunnelComponent::Stage stage)
{
    using S = TunnelComponent::Stage;
    switch (stage) {
    case S::connected:
        return VpnStage::connected;
    case S::connecting:
    case S::preparing:
        return VpnStage::connecting;
    case S::disconnecting:
        return VpnStage::disconnecting;
    case S::disconnected:
    case S::denied:
        return VpnStage::disconnected;
    case S::waitingForConnection:
    case S::noConnection:
        return VpnStage::noConnection;
    case S::authenticating:
        return VpnStage::authenticating;
    case S::reconnecting:
        return VpnStage::reconnect;
    case S::exiting:
        return VpnStage::exiting;
    }
    return VpnStage::disconnected;
}

QString VpnService::_optimizeConfig(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith(u'\r'))
            lines[i].chop(1);
    }

    QStringList out;
    qsizetype header = -1; // output position of the open interface section's header
    bool dnsSeen = false;
    bool mtuSeen = false;

    const auto closeSection = [&] {
        qsizetype at = header + 1;
        if (!dnsSeen)
            out.insert(at++, u"DNS = 1.1.1.1, 8.8.8.8"_s);
        if (!mtuSeen)
            out.insert(at, u"MTU = 1360"_s);
        header = -1;
    };

    for (const QString &line : std::as_const(lines)) {
        const QString trimmed = line.trimmed();
        const QString key = trimmed.toLower();
        if (key == u"[interface]") {
            header = out.size();
            out.append(trimmed);
            continue;
        }
        if (header >= 0 && !key.startsWith(u'[')) {
            if (key.startsWith(u"dns")) {
                dnsSeen = true;
                const qsizetype equals = trimmed.indexOf(u'=');
                if (equals >= 0) {
                    out.append(u"DNS = "_s + trimmed.mid(equals + 1).trimmed() + u", 1.1.1.1, 8.8.8.8"_s);
                    continue;
                }
            }
            if (key.startsWith(u"mtu"))
                mtuSeen = true;
        }
        if (key.startsWith(u'[') && header >= 0) {
            closeSection();
            dnsSeen = true;
            mtuSeen = true;
        }
        out.append(line);
    }
    if (header >= 0)
        closeSection();
    return out.join(u'\n');
}
