#pragma once

#include "services/tunnel_component.h"

#include <memory>

// The real tunnel component of the platform the program was built for.
std::unique_ptr<TunnelComponent> makePlatformTunnel();
