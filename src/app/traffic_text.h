#pragma once

#include "tunnel_component.h"

#include <QDateTime>
#include <QString>

// The home screen's quiet line of traffic figures while connected:
// "↓ 1.2 MiB  ↑ 340 KiB · handshake 12 s ago".
namespace TrafficText {

// Binary units: "512 B", "1.2 MiB" (one decimal below ten), "340 KiB".
QString bytes(quint64 count);
// "12 s", "3 min", "2 h"; a moment in the future reads as "0 s".
QString age(qint64 seconds);
// Received, sent and the latest handshake's age at `now`; before the first
// handshake the line says so.
QString line(const TunnelTraffic &traffic, const QDateTime &now);

} // namespace TrafficText
