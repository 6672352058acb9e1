/*
 * Folds the tunnel component's eleven stages into the application's smaller set of VPN stages.
 */
#include "stage_mapping.h"

namespace VpnStages {

VpnStage _mapStage(TunnelComponent::Stage stage)
{
    using S = TunnelComponent::Stage;
    switch (stage) {
    case S::connected:
        return VpnStage::connected;
    case S::connecting:
    // Preparing shows to the application as connecting.
    case S::preparing:
        return VpnStage::connecting;
    case S::disconnecting:
        return VpnStage::disconnecting;
    case S::disconnected:
    // A denied tunnel reports as plainly disconnected.
    case S::denied:
        return VpnStage::disconnected;
    case S::waitingForConnection:
    case S::noConnection:
        return VpnStage::noConnection;
    case S::authenticating:
        return VpnStage::authenticating;
    case S::reconnecting:
        return VpnStage::reconnect;
    case S::exiting:
        return VpnStage::exiting;
    }
    // Reached only for a value outside the enumerators.
    return VpnStage::disconnected;
}

} // namespace VpnStages
