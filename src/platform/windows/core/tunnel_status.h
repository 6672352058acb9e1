#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvi::win {

// What the tunnel tells about its peers: the latest handshake of any peer and
// the bytes moved, summed over all peers.
struct TunnelStatus {
    // Seconds since the Unix epoch, 0 while no handshake has happened.
    std::int64_t lastHandshakeSeconds = 0;
    std::uint32_t lastHandshakeNanoseconds = 0;
    std::uint64_t rxBytes = 0;
    std::uint64_t txBytes = 0;
    int peers = 0;
};

// The request of WireGuard's cross-platform userspace protocol that asks for
// the interface's state.
inline constexpr std::string_view kUapiGetRequest = "get=1\n\n";

// True once `received` holds a whole reply: the protocol ends every reply
// with an "errno=<n>" line followed by an empty line.
bool isCompleteUapiReply(std::string_view received);

// Either the status or, when the reply is malformed or carries a non-zero
// errno, a description of the problem. The description never quotes the
// reply: it holds the private key.
struct UapiReply {
    std::optional<TunnelStatus> status;
    std::string problem;
};
UapiReply parseUapiGetReply(std::string_view reply);

// The same from the WireGuardNT driver, which current versions of the tunnel
// library use instead of the control pipe: the buffer filled by wireguard.dll's
// WireGuardGetConfiguration (a WIREGUARD_INTERFACE, then each WIREGUARD_PEER
// followed by its WIREGUARD_ALLOWED_IPs). None when the buffer is too short
// for what it announces.
std::optional<TunnelStatus> parseDriverConfiguration(std::span<const std::byte> buffer);

} // namespace korvi::win
