/*
 * Turns the tunnel's two status formats into one TunnelStatus: the text reply to the userspace
 * protocol's get request and the binary buffer WireGuardGetConfiguration fills. Both count peers,
 * sum received and sent bytes over all peers, and keep the latest handshake, comparing seconds
 * first and nanoseconds second. A malformed text reply gives a problem naming its line; a buffer
 * shorter than its own counts announce gives none.
 */
#include "tunnel_status.h"

#include <charconv>
#include <cstring>
#include <tuple>

namespace korvi::win {

namespace {

template<typename Number>
bool parseNumber(std::string_view text, Number &value)
{
    // from_chars accepts '-' for signed types, so it is refused here; "+" is refused too. The end
    // check makes "12x" fail instead of reading 12.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

UapiReply problemAt(int line, std::string_view what)
{
    return {std::nullopt, "The tunnel's reply is malformed at line " + std::to_string(line) + ": "
                              + std::string(what) + "."};
}

} // namespace

bool isCompleteUapiReply(std::string_view received)
{
    if (received.size() < 2 || !received.ends_with("\n\n"))
        return false;
    const std::string_view body = received.substr(0, received.size() - 1);
    // For "a=1\nerrno=0\n\n", body is "a=1\nerrno=0\n"; the search from position 10 skips the
    // final newline and finds the one at 3, so the last line is "errno=0\n".
    const size_t lineStart = body.rfind('\n', body.size() - 2);
    const std::string_view last = body.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
    return last.starts_with("errno=");
}

UapiReply parseUapiGetReply(std::string_view reply)
{
    if (!isCompleteUapiReply(reply))
        return {std::nullopt, "The tunnel's reply is incomplete."};

    TunnelStatus status;
    // Handshake of the peer being read; folded into the status at the next
    // peer and at the end.
    std::int64_t peerSeconds = 0;
    std::uint32_t peerNanoseconds = 0;
    auto foldPeer = [&] {
        // std::tie compares seconds first, and nanoseconds only on equal seconds.
        if (std::tie(peerSeconds, peerNanoseconds)
            > std::tie(status.lastHandshakeSeconds, status.lastHandshakeNanoseconds)) {
            status.lastHandshakeSeconds = peerSeconds;
            status.lastHandshakeNanoseconds = peerNanoseconds;
        }
        peerSeconds = 0;
        peerNanoseconds = 0;
    };

    // Without the final empty line every line ends with '\n'.
    std::string_view rest = reply.substr(0, reply.size() - 1);
    int number = 0;
    while (!rest.empty()) {
        ++number;
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);

        const size_t equals = line.find('=');
        // An empty key ("=5") is malformed like a line without '='.
        if (equals == std::string_view::npos || equals == 0)
            return problemAt(number, "no key=value");
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);

        if (key == "errno") {
            int error = 0;
            if (!parseNumber(value, error))
                return problemAt(number, "errno is not a number");
            if (error != 0)
                return {std::nullopt, "The tunnel answered with errno=" + std::to_string(error) + "."};
            continue;
        }
        // public_key opens a new peer, so the handshake of the peer before it is folded first.
        if (key == "public_key") {
            foldPeer();
            ++status.peers;
            continue;
        }
        const bool peerKey = key == "last_handshake_time_sec" || key == "last_handshake_time_nsec"
            || key == "rx_bytes" || key == "tx_bytes";
        if (!peerKey)
            continue; // Keys this client does not need, and keys added by later versions.
        // Peer values are only valid after the first public_key.
        if (status.peers == 0)
            return problemAt(number, "a peer value before any peer");
        bool ok = false;
        if (key == "last_handshake_time_sec") {
            ok = parseNumber(value, peerSeconds);
        } else if (key == "last_handshake_time_nsec") {
            // Nanoseconds must stay below one second.
            ok = parseNumber(value, peerNanoseconds) && peerNanoseconds < 1'000'000'000u;
        } else {
            std::uint64_t bytes = 0;
            ok = parseNumber(value, bytes);
            (key == "rx_bytes" ? status.rxBytes : status.txBytes) += bytes;
        }
        if (!ok)
            return problemAt(number, "a value out of range");
    }
    // Folds the handshake of the last peer, which no following public_key did.
    foldPeer();
    return {status, {}};
}

namespace {

// Layout of wireguard.h's structures (all 8-byte aligned) on 64-bit Windows.
constexpr size_t kInterfaceSize = 80;
constexpr size_t kInterfacePeersCount = 72;
constexpr size_t kPeerSize = 136;
constexpr size_t kPeerTxBytes = 104;
constexpr size_t kPeerRxBytes = 112;
constexpr size_t kPeerLastHandshake = 120;
constexpr size_t kPeerAllowedIpsCount = 128;
constexpr size_t kAllowedIpSize = 24;
// FILETIME (100 ns since 1601) of the Unix epoch.
constexpr std::uint64_t kUnixEpochFiletime = 116444736000000000ull;

// memcpy reads a value from any offset without alignment or aliasing trouble; callers keep offset
// plus the value's size inside the buffer.
template<typename Value>
Value readAt(std::span<const std::byte> buffer, size_t offset)
{
    Value value;
    std::memcpy(&value, buffer.data() + offset, sizeof value);
    return value;
}

} // namespace

std::optional<TunnelStatus> parseDriverConfiguration(std::span<const std::byte> buffer)
{
    // The peer count lies inside the interface header, so a shorter buffer cannot be read at all.
    if (buffer.size() < kInterfaceSize)
        return std::nullopt;
    const auto peers = readAt<std::uint32_t>(buffer, kInterfacePeersCount);
    TunnelStatus status;
    size_t offset = kInterfaceSize;
    for (std::uint32_t index = 0; index < peers; ++index) {
        // Subtracting offset from the size, rather than adding to offset, cannot overflow, since
        // every step keeps offset within the buffer.
        if (buffer.size() - offset < kPeerSize)
            return std::nullopt;
        const auto peer = buffer.subspan(offset, kPeerSize);
        status.txBytes += readAt<std::uint64_t>(peer, kPeerTxBytes);
        status.rxBytes += readAt<std::uint64_t>(peer, kPeerRxBytes);
        const auto handshake = readAt<std::uint64_t>(peer, kPeerLastHandshake);
        // A time at or before the Unix epoch, including 0, leaves the handshake unset. Epoch plus
        // 15000000 ticks gives 1 s and 500000000 ns.
        if (handshake > kUnixEpochFiletime) {
            const std::int64_t seconds = std::int64_t((handshake - kUnixEpochFiletime) / 10'000'000);
            const auto nanoseconds = std::uint32_t((handshake - kUnixEpochFiletime) % 10'000'000 * 100);
            if (std::tie(seconds, nanoseconds) > std::tie(status.lastHandshakeSeconds, status.lastHandshakeNanoseconds)) {
                status.lastHandshakeSeconds = seconds;
                status.lastHandshakeNanoseconds = nanoseconds;
            }
        }
        const auto allowedIps = readAt<std::uint32_t>(peer, kPeerAllowedIpsCount);
        offset += kPeerSize;
        // Dividing instead of multiplying allowedIps by kAllowedIpSize keeps a huge count from
        // overflowing.
        if ((buffer.size() - offset) / kAllowedIpSize < allowedIps)
            return std::nullopt;
        offset += size_t(allowedIps) * kAllowedIpSize;
        ++status.peers;
    }
    return status;
}

} // namespace korvi::win
