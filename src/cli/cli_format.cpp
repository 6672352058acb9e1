/*
 * Turns byte counts, second counts and points in time into the text the command line prints:
 * binary units with two decimals, spelled-out durations, and key/value blocks whose values line
 * up.
 */
#include "cli_format.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace CliFormat {

QString bytes(quint64 count)
{
    static const char *const units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (count < 1024)
        return QString::number(count) + u" B"_s;
    // Dividing once before the loop makes KiB the first unit, and the loop stops at TiB: 1536
    // gives "1.50 KiB", and 3·1024³ gives "3.00 GiB".
    double value = double(count) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', 2) + u' ' + QLatin1StringView(units[unit]);
}

QString duration(qint64 seconds)
{
    struct Unit {
        qint64 length;
        const char *one;
        const char *many;
    };
    static const Unit units[] = {
        {365 * 24 * 3600, "year", "years"}, {24 * 3600, "day", "days"}, {3600, "hour", "hours"},
        {60, "minute", "minutes"},          {1, "second", "seconds"},
    };
    // Negative spans are clamped to zero and print as "0 seconds".
    seconds = std::max<qint64>(0, seconds);
    if (seconds == 0)
        return u"0 seconds"_s;
    QStringList parts;
    // Each unit takes its whole count and passes the remainder on, and zero counts are skipped:
    // 3723 gives "1 hour, 2 minutes, 3 seconds", and 3600 gives just "1 hour".
    for (const Unit &unit : units) {
        const qint64 count = seconds / unit.length;
        seconds %= unit.length;
        if (count > 0)
            parts << QString::number(count) + u' ' + QLatin1StringView(count == 1 ? unit.one : unit.many);
    }
    return parts.join(u", "_s);
}

QString age(qint64 seconds)
{
    return seconds <= 0 ? u"now"_s : duration(seconds) + u" ago"_s;
}

QString keyValueLines(const QList<std::pair<QString, QString>> &lines)
{
    qsizetype width = 0;
    for (const auto &[key, value] : lines)
        width = std::max(width, key.size() + 1);
    QString text;
    for (const auto &[key, value] : lines)
        text += (key + u':').leftJustified(width + 1) + value + u'\n';
    return text;
}

QString utcTimestamp(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace CliFormat
