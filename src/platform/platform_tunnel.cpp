/*
 * Supplies the Linux wg-quick tunnel as this build's real tunnel component.
 */
#include "platform/platform_tunnel.h"

#include "platform/linux/wg_quick_tunnel.h"

std::unique_ptr<TunnelComponent> makePlatformTunnel()
{
    return std::make_unique<WgQuickTunnel>();
}
