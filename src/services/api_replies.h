#pragma once

#include "json.h"
#include "server_model.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reading the service's replies: pure functions, shared by the API client,
// its tests, the fuzzers and the benchmarks.
namespace ApiReplies {

// Body text of a reply by its Content-Type: UTF-8 for "application/json"
// without a character set, the declared set otherwise, Latin-1 when none is
// declared. Throws std::runtime_error on bytes that are not valid in that set.
QString decodeBody(const QByteArray &bytes, const QString &contentType);

// The decoded JSON value, or none for a blank or undecodable text. Never fails.
std::optional<Json> _tryDecode(const QString &text);
// The server's error message ("message", "error", "detail", "msg", then the
// first entry of the first "errors" array), or none.
std::optional<QString> _extractMessage(const std::optional<Json> &decoded);
// The server array of a reply, or nullptr; points into `decoded`.
const Json *_extractList(const Json &decoded);
// The records of the array's objects; other elements are passed over.
QList<ServerModel> _parseServerList(const Json &items);

} // namespace ApiReplies
