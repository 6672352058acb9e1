#pragma once

#include "token_sealer.h"
#include "tunnel_component.h"

#include <memory>

// The platform's pieces behind the service interfaces, the only way the layers
// above reach them.

// The real tunnel component of the platform the program was built for.
std::unique_ptr<TunnelComponent> makePlatformTunnel();
// A tunnel that plays a whole connection without touching the system, for
// demonstrations and screenshots.
std::unique_ptr<TunnelComponent> makeSimulatedTunnel();
// Seals the session token for this user on this machine.
std::unique_ptr<TokenSealer> makeTokenSealer();
