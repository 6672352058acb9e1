/*
 * Builds the tunnel service's failures with translated, user-facing messages; fromStartFailure
 * sorts a start failure's free text into a kind by looking for words in its lowercased form.
 */
#include "vpn_exception.h"

#include <QCoreApplication>

#include <algorithm>
#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

bool containsAny(const QString &text, std::initializer_list<QStringView> needles)
{
    // True when at least one needle occurs in the text; the caller lowercases the text and passes
    // lowercase needles, so matching is in effect case-insensitive.
    return std::any_of(needles.begin(), needles.end(), [&text](QStringView needle) { return text.contains(needle); });
}

} // namespace

VpnException::VpnException(Kind kind, QString message)
    : MessageException(std::move(message))
    , m_kind(kind)
{
}

VpnException VpnException::noConfig()
{
    return {Kind::noConfig, QCoreApplication::translate("VpnService", "Real config not found from server.")};
}

QString VpnException::adminRequiredText()
{
#ifdef Q_OS_WIN
    return QCoreApplication::translate("VpnService", "Please close the app and run it as Administrator.");
#else
    // Linux has no administrator to run the window as: the tunnel service
    // connects, for users polkit lets manage tunnels.
    return QCoreApplication::translate("VpnService",
                                       "Connecting needs the VPN tunnel service and the right to manage VPN tunnels.");
#endif
}

VpnException VpnException::demoServer()
{
    return {Kind::demoServer,
            QCoreApplication::translate("VpnService", "Demo servers are for preview only. Real servers appear "
                                                      "once the server list can be loaded.")};
}

VpnException VpnException::fromStartFailure(const QString &cause)
{
    const QString lower = cause.toLower();
    // Rights are tested first: "Access is denied", or a cause naming both the network and a
    // denial, becomes adminRequired.
    if (containsAny(lower, {u"admin", u"privilege", u"access is denied", u"access", u"denied", u"service manager"}))
        return {Kind::adminRequired, adminRequiredText()};
    // Reached only when no rights word matched; catches service start and host lookup failures.
    if (containsAny(lower,
                    {u"failed to start the service", u"start the service", u"socketexception", u"network", u"host lookup"}))
        return {Kind::network, QCoreApplication::translate(
                                   "VpnService", "Failed to start connection. Please check your internet connection.")};
    // Anything else keeps the raw cause in the message, e.g. "Failed to start VPN: timeout".
    return {Kind::other, QCoreApplication::translate("VpnService", "Failed to start VPN: %1").arg(cause)};
}
