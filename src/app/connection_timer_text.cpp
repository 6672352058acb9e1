/*
 * Turns an elapsed duration into HH:MM:SS text for QML, with hours never wrapped.
 */
#include "connection_timer_text.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

QString ConnectionTimerText::_two(qint64 number)
{
    return QString::number(number).rightJustified(2, u'0');
}

QString ConnectionTimerText::format(std::chrono::microseconds elapsed)
{
    const qint64 u = elapsed.count();
    const qint64 hours = u / 3'600'000'000;
    const qint64 totalMinutes = u / 60'000'000;
    // Remainder by subtraction: for 3 725 000 000 microseconds totalMinutes is 62, so minutes is
    // 2; seconds is 3725 - 60*62 = 5, giving 01:02:05.
    const qint64 minutes = totalMinutes - 60 * (totalMinutes / 60);
    const qint64 totalSeconds = u / 1'000'000;
    const qint64 seconds = totalSeconds - 60 * (totalSeconds / 60);
    return _two(hours) + u':' + _two(minutes) + u':' + _two(seconds);
}

QString ConnectionTimerText::text(double seconds) const
{
    // NaN, infinite, zero and negative inputs all give 00:00:00.
    const double micros = std::isfinite(seconds) && seconds > 0 ? std::trunc(seconds * 1e6) : 0;
    return format(std::chrono::microseconds(static_cast<qint64>(micros)));
}
