#include "platform_factory.h"

#include "simulated_tunnel.h"
#include "sodium_token_sealer.h"
#include "wg_quick_tunnel.h"

std::unique_ptr<TunnelComponent> makePlatformTunnel()
{
    return std::make_unique<WgQuickTunnel>();
}

std::unique_ptr<TunnelComponent> makeSimulatedTunnel()
{
    SimulatedTunnel::Script script;
    script.stepDelay = std::chrono::milliseconds(600);
    return std::make_unique<SimulatedTunnel>(script);
}

std::unique_ptr<TokenSealer> makeTokenSealer()
{
    return std::make_unique<SodiumTokenSealer>();
}
