#pragma once

#include "tunnel_component.h"
#include "vpn_stage.h"

namespace VpnStages {

// The application's stage for one of the tunnel component's eleven.
VpnStage _mapStage(TunnelComponent::Stage stage);

} // namespace VpnStages
