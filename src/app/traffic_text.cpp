/*
 * Formats tunnel traffic as short text: bytes() scales a count through binary units, age() reduces
 * seconds to the largest whole unit, and line() joins both directions with the age of the latest
 * handshake, measured against the given now.
 */
#include "traffic_text.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace TrafficText {

QString bytes(quint64 count)
{
    static const std::array<QString, 5> units{u"B"_s, u"KiB"_s, u"MiB"_s, u"GiB"_s, u"TiB"_s};
    if (count < 1024)
        return QString::number(count) + u' ' + units[0];
    double value = double(count);
    std::size_t unit = 0;
    // Divides by 1024 until the value drops below 1024 or the unit reaches TiB; for example,
    // 1258291 bytes becomes 1228.8 KiB and then 1.2 MiB.
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    // What rounds up to 1024 of a unit reads as one of the next.
    if (std::round(value) >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    // Values below 9.95 keep one decimal, so 9.94 prints 9.9; from 9.95 up they round to a whole
    // number, so 9.96 prints 10 rather than 10.0.
    const QString number = value < 9.95 ? QString::number(value, 'f', 1) : QString::number(std::llround(value));
    return number + u' ' + units[unit];
}

QString age(qint64 seconds)
{
    if (seconds < 60)
        return QCoreApplication::translate("HomeScreen", "%1 s").arg(std::max<qint64>(0, seconds));
    if (seconds < 3600)
        return QCoreApplication::translate("HomeScreen", "%1 min").arg(seconds / 60);
    return QCoreApplication::translate("HomeScreen", "%1 h").arg(seconds / 3600);
}

QString line(const TunnelTraffic &traffic, const QDateTime &now)
{
    const QString figures = u"\u2193 "_s + bytes(traffic.received) + u"  \u2191 "_s + bytes(traffic.sent);
    const QString handshake = traffic.latestHandshake.isValid()
        ? QCoreApplication::translate("HomeScreen", "handshake %1 ago").arg(age(traffic.latestHandshake.secsTo(now)))
        : QCoreApplication::translate("HomeScreen", "no handshake yet");
    return figures + u" \u00b7 "_s + handshake;
}

} // namespace TrafficText
