/*
 * Counts the frames one interface sends in the clear, using a raw AF_PACKET socket bound to that
 * interface. A frame counts when it is IP traffic other than UDP to the WireGuard port and other
 * than ICMPv6. The socket is non-blocking, so each clearPackets call drains what the kernel has
 * queued and adds to a count kept across calls. If the interface is missing or bind fails, the
 * socket stays -1.
 */
#include "clear_packet_capture.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Big-endian 16-bit read, used both for the EtherType and for UDP ports. Bytes 0xca 0x6c give
// 51820.
std::uint16_t readPort(const unsigned char *at)
{
    return std::uint16_t(at[0] << 8 | at[1]);
}

// Whether an outgoing Ethernet frame is an IP packet that is not WireGuard's.
bool isClear(const unsigned char *frame, ssize_t length, std::uint16_t wireGuardPort)
{
    if (length < ETH_HLEN)
        return false;
    // Bytes 12 and 13 hold the EtherType. Any type other than IPv4 or IPv6 falls through to false.
    const std::uint16_t type = readPort(frame + 12);
    const unsigned char *ip = frame + ETH_HLEN;
    const ssize_t ipLength = length - ETH_HLEN;
    if (type == ETH_P_IP && ipLength >= 20) {
        // The low nibble of the first byte counts 32-bit words, so 0x45 gives 20. The UDP
        // destination port then sits 2 bytes past the IP header. Non-UDP IPv4, or UDP too short to
        // hold a port, counts as clear.
        const int headerLength = (ip[0] & 0x0f) * 4;
        if (ip[9] == IPPROTO_UDP && ipLength >= headerLength + 4)
            return readPort(ip + headerLength + 2) != wireGuardPort;
        return true;
    }
    // The next-header field sits at byte 6 of the 40-byte fixed header, so UDP's destination port
    // is at 40 + 2 = 42.
    if (type == ETH_P_IPV6 && ipLength >= 40) {
        if (ip[6] == IPPROTO_ICMPV6)
            return false;
        if (ip[6] == IPPROTO_UDP && ipLength >= 44)
            return readPort(ip + 42) != wireGuardPort;
        return true;
    }
    return false;
}

} // namespace

ClearPacketCapture::ClearPacketCapture(const QString &interfaceName, std::uint16_t wireGuardPort)
    : m_wireGuardPort(wireGuardPort)
{
    // A result of 0 means there is no such interface; the socket stays -1.
    const unsigned index = ::if_nametoindex(interfaceName.toLocal8Bit().constData());
    if (index == 0)
        return;
    // Non-blocking, so recvfrom returns -1 once the queue is empty instead of waiting.
    m_socket = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = int(index);
    // On bind failure the socket is closed and reset to -1, so isOpen reports false and the
    // destructor skips the close.
    if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

ClearPacketCapture::~ClearPacketCapture()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

int ClearPacketCapture::clearPackets()
{
    unsigned char frame[2048];
    sockaddr_ll from{};
    socklen_t fromLength = sizeof from;
    ssize_t length;
    // The loop ends at the first error: the queue running dry, or a socket that never opened.
    while ((length = ::recvfrom(m_socket, frame, sizeof frame, 0, reinterpret_cast<sockaddr *>(&from), &fromLength))
           >= 0) {
        // A packet socket also sees incoming frames; only those the host sends are counted.
        if (from.sll_pkttype == PACKET_OUTGOING && isClear(frame, length, m_wireGuardPort))
            ++m_count;
        // recvfrom overwrites fromLength, so it is reset before each call.
        fromLength = sizeof from;
    }
    return m_count;
}
