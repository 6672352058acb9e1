/*
 * Builds the simulated tunnel for demonstrations, its stages paced by a fixed step delay.
 */
#include "platform_factory.h"

#include "simulated_tunnel.h"

std::unique_ptr<TunnelComponent> makeSimulatedTunnel()
{
    SimulatedTunnel::Script script;
    script.stepDelay = std::chrono::milliseconds(600);
    return std::make_unique<SimulatedTunnel>(script);
}
