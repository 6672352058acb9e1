/*
 * Adapts QHttpServer to one plain handler function. The constructor installs only a missing-route
 * handler, so requests reach it. It copies the method, path, query, headers and body into an
 * HttpsRequest, calls m_handler, and writes the returned status, headers and body. listen sets up
 * TLS from the LocalCa certificate and key and binds to localhost.
 */
#include "https_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrl>

HttpsServer::HttpsServer(Handler handler)
    : m_handler(std::move(handler))
{
    m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        HttpsRequest incoming;
        // Methods other than these four arrive as "OTHER", which no route matches.
        switch (request.method()) {
        case QHttpServerRequest::Method::Get:
            incoming.method = "GET";
            break;
        case QHttpServerRequest::Method::Post:
            incoming.method = "POST";
            break;
        case QHttpServerRequest::Method::Put:
            incoming.method = "PUT";
            break;
        case QHttpServerRequest::Method::Delete:
            incoming.method = "DELETE";
            break;
        default:
            incoming.method = "OTHER";
            break;
        }
        incoming.path = request.url().path();
        // FullyEncoded keeps the percent-encoding as received.
        incoming.query = request.url().query(QUrl::FullyEncoded);
        for (const auto &header : request.headers())
            incoming.headers.append({header.first, header.second});
        incoming.body = request.body();

        const HttpsReply reply = m_handler(incoming);
        responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        if (!reply.contentType.isEmpty())
            responder.writeHeader("Content-Type", reply.contentType);
        for (const auto &[name, value] : reply.headers)
            responder.writeHeader(name, value);
        // Content-Length is always sent, taken from the body's byte count.
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder.writeBody(reply.body);
    });
}

quint16 HttpsServer::listen(const LocalCa &ca, quint16 port)
{
    m_server.sslSetup(ca.serverCertificate, ca.serverKey);
    // QHttpServer::listen returns 0 when the port cannot be bound.
    return m_server.listen(QHostAddress::LocalHost, port);
}

QByteArray HttpsRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        // The first matching header wins, so duplicates after it are ignored.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString HttpsRequest::target() const
{
    return query.isEmpty() ? path : path + u'?' + query;
}
