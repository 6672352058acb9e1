#pragma once

#include "tunnel_status.h"

#include <cstdint>
#include <optional>

namespace korvi::win {

// The tunnel component's eleven stages, in the component's order.
enum class TunnelStage {
    connected,
    connecting,
    disconnecting,
    disconnected,
    waitingForConnection,
    authenticating,
    reconnecting,
    noConnection,
    preparing,
    denied,
    exiting,
};

// A Windows service's state; the values are those of SERVICE_STOPPED ...
// SERVICE_PAUSED, with 0 for a service that is not installed.
enum class ServiceState : std::uint32_t {
    notInstalled = 0,
    stopped = 1,
    startPending = 2,
    stopPending = 3,
    running = 4,
    continuePending = 5,
    pausePending = 6,
    paused = 7,
};

// WireGuard rejects a session 180 s after its last handshake.
inline constexpr std::int64_t kStaleHandshakeSeconds = 180;

// The stage that a tunnel service in `state` shows, with `status` read from
// its control pipe (none when the pipe could not be read). A running service
// is only connected once a handshake no older than `staleAfterSeconds` is
// known; an older one means the tunnel is trying to reach its peer again.
TunnelStage stageForService(ServiceState state, const std::optional<TunnelStatus> &status,
                            std::int64_t nowSeconds, std::int64_t staleAfterSeconds = kStaleHandshakeSeconds);

} // namespace korvi::win
