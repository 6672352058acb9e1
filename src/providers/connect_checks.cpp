/*
 * Decides whether a connect may start, what the user is told when it may not, and which VPN stages
 * count as a tunnel in use.
 */
#include "connect_checks.h"

#include "vpn_exception.h"
#include "vpn_service.h"

#include <QCoreApplication>

// The first failing check wins. Example: a signed-out user with a demo server selected gets
// signedOut, not demoServer.
std::optional<ConnectRefusal> checkConnect(bool signedIn, const std::optional<ServerModel> &server)
{
    if (!signedIn)
        return ConnectRefusal::signedOut;
    if (!server)
        return ConnectRefusal::noServer;
    if (server->demo)
        return ConnectRefusal::demoServer;
    // The last check runs only for a real, chosen server with a signed-in user.
    if (!VpnService::hasConfig(*server))
        return ConnectRefusal::noConfig;
    return std::nullopt;
}

QString connectRefusalText(ConnectRefusal refusal)
{
    switch (refusal) {
    case ConnectRefusal::signedOut:
        return QCoreApplication::translate(
            "ConnectChecks", "Please login to connect to the VPN and access secure premium servers.");
    case ConnectRefusal::noServer:
        return QCoreApplication::translate("ConnectChecks", "Please select a server first.");
    case ConnectRefusal::demoServer:
        return VpnException::demoServer().message();
    case ConnectRefusal::noConfig:
        return VpnException::noConfig().message();
    }
    // Reached only for a value outside the enum, and gives empty text.
    return {};
}

// Example: reconnect counts as engaged, so a press disconnects; noConnection does not, so a press
// connects.
bool tunnelEngaged(VpnStage stage)
{
    switch (stage) {
    case VpnStage::connected:
    case VpnStage::connecting:
    case VpnStage::authenticating:
    case VpnStage::reconnect:
        return true;
    case VpnStage::disconnected:
    case VpnStage::disconnecting:
    case VpnStage::noConnection:
    case VpnStage::exiting:
        break;
    }
    return false;
}
