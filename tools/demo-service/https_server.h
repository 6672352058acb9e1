#pragma once

#include "local_ca.h"

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

struct HttpsRequest {
    QByteArray method;
    QString path;
    QString query; // without "?"; empty when there is none
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
    // path + "?" + query when there is a query.
    QString target() const;
};

struct HttpsReply {
    int status = 200;
    QByteArray body;
    // Left out of the reply when empty.
    QByteArray contentType = "application/json";
    // Further headers (Location, Set-Cookie, ...).
    QList<std::pair<QByteArray, QByteArray>> headers = {};
};

// A TLS-only HTTP server on 127.0.0.1 that hands every request to one handler.
// Shared by the demo service and the tests.
class HttpsServer
{
public:
    using Handler = std::function<HttpsReply(const HttpsRequest &)>;

    explicit HttpsServer(Handler handler);
    HttpsServer(const HttpsServer &) = delete;
    HttpsServer &operator=(const HttpsServer &) = delete;

    // Listens on 127.0.0.1 (port 0: any free port); returns the port, or 0
    // when the port cannot be bound.
    quint16 listen(const LocalCa &ca, quint16 port = 0);

private:
    QHttpServer m_server;
    Handler m_handler;
};
