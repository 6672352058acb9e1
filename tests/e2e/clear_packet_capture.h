#pragma once

#include <QString>

#include <cstdint>

// Counts the IP packets that leave through one interface in the clear: all
// but WireGuard's own UDP to the peer's port and IPv6 neighbour discovery.
// A raw packet socket, so the test needs no capture tool; root only.
class ClearPacketCapture
{
public:
    ClearPacketCapture(const QString &interfaceName, std::uint16_t wireGuardPort);
    ~ClearPacketCapture();
    ClearPacketCapture(const ClearPacketCapture &) = delete;
    ClearPacketCapture &operator=(const ClearPacketCapture &) = delete;

    bool isOpen() const { return m_socket >= 0; }
    // Reads what has arrived and returns the count so far.
    int clearPackets();

private:
    int m_socket = -1;
    std::uint16_t m_wireGuardPort;
    int m_count = 0;
};
