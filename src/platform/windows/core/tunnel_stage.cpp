/*
 * Maps a Windows service's state, and for a running service the handshake time read from the
 * tunnel, onto the tunnel component's stages.
 */
#include "tunnel_stage.h"

namespace korvi::win {

TunnelStage stageForService(ServiceState state, const std::optional<TunnelStatus> &status,
                            std::int64_t nowSeconds, std::int64_t staleAfterSeconds)
{
    switch (state) {
    case ServiceState::notInstalled:
    case ServiceState::stopped:
        return TunnelStage::disconnected;
    case ServiceState::startPending:
    case ServiceState::continuePending:
        return TunnelStage::connecting;
    case ServiceState::stopPending:
        return TunnelStage::disconnecting;
    case ServiceState::pausePending:
    case ServiceState::paused:
        // A paused tunnel service moves no traffic.
        return TunnelStage::noConnection;
    case ServiceState::running:
        break;
    }
    // A running service with no status, or with no handshake yet, counts as still connecting.
    if (!status || status->lastHandshakeSeconds == 0)
        return TunnelStage::connecting;
    // With now 1000 and a handshake at 850 the age is 150, at most 180, so connected; a handshake
    // at 800 is 200 s old, so reconnecting.
    return nowSeconds - status->lastHandshakeSeconds <= staleAfterSeconds ? TunnelStage::connected
                                                                          : TunnelStage::reconnecting;
}

} // namespace korvi::win
