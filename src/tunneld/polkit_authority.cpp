/*
 * Asks polkit over the system bus whether a bus name may perform the tunnel action. isAuthorized
 * builds a CheckAuthorization call with the subject marshalled through the PolkitSubject
 * operators, awaits the reply and returns its is_authorized field.
 */
#include "polkit_authority.h"

#include "tunnel_bus_api.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// polkit's Subject: (sa{sv}).
struct PolkitSubject {
    QString kind;
    QVariantMap details;
};

// Writes the subject as the (sa{sv}) structure polkit expects: kind, then details.
QDBusArgument &operator<<(QDBusArgument &argument, const PolkitSubject &subject)
{
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PolkitSubject &subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

using Details = QMap<QString, QString>;

// An authentication prompt may take the user a while.
constexpr int kDecisionTimeoutMs = 5 * 60 * 1000;
// CheckAuthorization flag: a desktop agent may ask the user.
constexpr uint kAllowUserInteraction = 1;

} // namespace

Q_DECLARE_METATYPE(PolkitSubject)

PolkitAuthority::PolkitAuthority(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    // Both custom types must be registered with Qt D-Bus before any call can marshal them.
    qDBusRegisterMetaType<PolkitSubject>();
    qDBusRegisterMetaType<Details>();
}

QCoro::Task<bool> PolkitAuthority::isAuthorized(QString busName, bool interactive)
{
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.PolicyKit1"_s,
                                                       u"/org/freedesktop/PolicyKit1/Authority"_s,
                                                       u"org.freedesktop.PolicyKit1.Authority"_s, u"CheckAuthorization"_s);
    // Subject of kind system-bus-name, identified only by the caller's unique name.
    const PolkitSubject subject{u"system-bus-name"_s, {{u"name"_s, busName}}};
    // CheckAuthorization's arguments in order: subject, action id, empty details, flags, and an
    // empty cancellation id.
    call << QVariant::fromValue(subject) << TunnelBus::kAction << QVariant::fromValue(Details{})
         << uint(interactive ? kAllowUserInteraction : 0) << QString();
    const QDBusMessage reply = co_await m_bus.asyncCall(call, kDecisionTimeoutMs);
    // An error reply, a timeout or a reply without arguments becomes std::runtime_error, as
    // Authority requires when no decision can be had.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw std::runtime_error(("polkit gave no decision: " + reply.errorMessage()).toStdString());
    // AuthorizationResult: (bba{ss}), is_authorized first.
    const QDBusArgument result = reply.arguments().first().value<QDBusArgument>();
    bool authorized = false;
    bool challenge = false;
    Details details;
    // challenge and details are read to walk the whole structure; only the first field decides the
    // result.
    result.beginStructure();
    result >> authorized >> challenge >> details;
    result.endStructure();
    co_return authorized;
}
