#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

// How the command line writes figures for people, the way `wg` does.
namespace CliFormat {

// "512 B", "1.50 KiB", "3.25 MiB", "1.00 GiB", "2.00 TiB".
QString bytes(quint64 count);
// "1 hour, 2 minutes, 3 seconds"; "0 seconds" for none.
QString duration(qint64 seconds);
// "12 seconds ago", or "now".
QString age(qint64 seconds);
// One "key: value" line per pair, the values lined up after the longest key.
QString keyValueLines(const QList<std::pair<QString, QString>> &lines);
// ISO 8601 in UTC to the second ("2024-05-01T10:00:00Z"), as the JSON
// output writes points in time.
QString utcTimestamp(const QDateTime &time);

} // namespace CliFormat
