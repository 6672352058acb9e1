// The Linux platform's pieces behind the factories.

#include "platform_factory.h"

#include "dbus_tunnel.h"
#include "sodium_token_sealer.h"
#include "wg_quick_tunnel.h"

// The tunnel service when it is on the system bus or can be started by it.
// Otherwise wg-quick in this process: as root (a machine without a system
// bus) it works, and without root every start is refused as needing
// rights, which tells the user what is missing.
std::unique_ptr<TunnelComponent> makePlatformTunnel()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected() && DbusTunnel::serviceAvailable(bus))
        return std::make_unique<DbusTunnel>(bus);
    return std::make_unique<WgQuickTunnel>();
}

std::unique_ptr<TokenSealer> makeTokenSealer()
{
    return std::make_unique<SodiumTokenSealer>();
}
