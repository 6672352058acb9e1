/*
 * Defaults for platforms that cannot block traffic or renew sessions: turning blocking on throws,
 * and renewing does nothing.
 */
#include "tunnel_component.h"

QCoro::Task<> TunnelComponent::setBlockWhenDisconnected(bool on)
{
    if (on)
        throw TunnelError(QStringLiteral("Blocking traffic when the VPN drops needs the tunnel service."));
    co_return;
}

QCoro::Task<> TunnelComponent::renewSession()
{
    co_return;
}
