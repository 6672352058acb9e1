#pragma once

#include "host_settings.h"
#include "json.h"
#include "login_response.h"
#include "request_gate.h"
#include "server_model.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

class StorageService;

// Request headers in the order they are sent and logged.
using HeaderMap = QList<std::pair<QString, QString>>;

struct ApiReply {
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QString body;
};

// A request that produced no HTTP reply; `login` maps it to its fixed failures.
class HttpFailure : public std::runtime_error
{
public:
    enum class Kind { timeout, connection, tls, other };
    HttpFailure(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The only client of the service's HTTPS JSON API: sign-in, device
// registration and the server list. TLS is always verified.
class ApiService
{
public:
    ApiService(StorageService &store, HostSettings hosts, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ApiService(const ApiService &) = delete;
    ApiService &operator=(const ApiService &) = delete;

    // Started, not awaited, when the server list answers 401 to a request that
    // carried a session token.
    std::function<void()> onUnauthorized;

    QCoro::Task<LoginResponse> login(QString email, QString password);
    // Never fails because of a request or a reply.
    QCoro::Task<> registerDevice();
    // Empty when no candidate yields servers; fails only with the
    // `unauthorized` ApiException or when the token cannot be read.
    QCoro::Task<QList<ServerModel>> fetchServers();

    // Requests made while held wait until `releaseRequests`; they go out in
    // the order they were made.
    void holdRequests() { m_gate.hold(); }
    // Loads the TLS backend off this thread, then lets the held requests go.
    void releaseRequests() { m_gate.openWhenTlsReady(); }

private:
    QCoro::Task<ApiReply> _get(QString url, HeaderMap headers);
    QCoro::Task<ApiReply> _post(QString url, HeaderMap headers, QString body);
    QCoro::Task<HeaderMap> _authHeaders();
    QCoro::Task<ApiReply> send(QByteArray verb, QString url, HeaderMap headers, QByteArray body);

    StorageService &m_store;
    HostSettings m_hosts;
    // Made with the first request: making it loads the TLS backend.
    std::optional<QSslConfiguration> m_ssl;
    RequestGate m_gate;
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager m_network;
};
