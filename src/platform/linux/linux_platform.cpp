// The Linux platform's pieces behind the factories.

#include "platform_factory.h"

#include "sodium_token_sealer.h"
#include "wg_quick_tunnel.h"

std::unique_ptr<TunnelComponent> makePlatformTunnel()
{
    return std::make_unique<WgQuickTunnel>();
}

std::unique_ptr<TokenSealer> makeTokenSealer()
{
    return std::make_unique<SodiumTokenSealer>();
}
