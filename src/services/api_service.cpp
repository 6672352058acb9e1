/*
 * HTTP client for the panel and API hosts. send is the one path to the network: it passes m_gate,
 * applies the hosts' TLS configuration, turns off redirects, cookies and HTTP/2, and caps reply
 * size and time. It turns transport problems into HttpFailure and returns any HTTP status as an
 * ApiReply. _get and _post wrap it with debug logging of cut, masked bodies, and login maps
 * statuses and transport failures to ApiException. registerDevice and fetchServers try fixed hosts
 * and paths in order and move on after failures; fetchServers stops at the first usable server
 * list or at a 401.
 */
#include "api_service.h"

#include "api_replies.h"

#include "api_exception.h"
#include "console.h"
#include "json_helpers.h"
#include "storage_service.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Characters of a reply body shown in the debug log: 800 for GET replies, with "..." when cut, and
// 500 for POST replies, without a marker.
constexpr qsizetype kGetLogLimit = 800;
constexpr qsizetype kPostLogLimit = 500;
// 10,000 servers with their configurations are about 3 MB.
constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

HeaderMap jsonHeaders()
{
    return {{u"Content-Type"_s, u"application/json"_s}, {u"Accept"_s, u"application/json"_s}};
}

QString headerText(const HeaderMap &headers)
{
    QStringList members;
    // Example: the JSON headers alone print as {Content-Type: application/json, Accept:
    // application/json}.
    for (const auto &[name, value] : headers)
        members << name + u": "_s + value;
    return u"{"_s + members.join(u", "_s) + u"}"_s;
}

bool carriesToken(const HeaderMap &headers)
{
    for (const auto &header : headers) {
        // An exact, case-sensitive name match, which is the spelling _authHeaders uses.
        if (header.first == u"Authorization"_s)
            return true;
    }
    return false;
}

HttpFailure::Kind failureKind(QNetworkReply::NetworkError error)
{
    // Anything not listed, for example a TLS error other than a failed handshake, counts as other.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpFailure::Kind::connection;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailure::Kind::tls;
    default:
        return HttpFailure::Kind::other;
    }
}

// Failures below HTTP: no status line was received (or the body was cut off).
// HTTP error statuses are replies and go back to the caller as such.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // The first span covers Qt's network and proxy error codes, the second its protocol codes;
    // content and server error codes come with an HTTP status.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || (error >= QNetworkReply::ProtocolUnknownError && error < QNetworkReply::InternalServerError);
}

// The masked body, cut to `limit` characters. The mask stops one character
// past the limit, which is all it takes to know whether there was more.
QString cut(const QString &text, qsizetype limit, bool marker)
{
    // Example: with a limit of 800 and a body of 1,000 characters, masked holds at most 801, so it
    // is cut to 800 and "..." is added when marker is set.
    const QString masked = maskCredentials(text, limit);
    if (masked.size() <= limit)
        return masked;
    return masked.left(limit) + (marker ? u"..."_s : QString());
}

} // namespace

// The message becomes what(); the kind picks the ApiException that login maps it to.
HttpFailure::HttpFailure(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{ }

ApiService::ApiService(StorageService &store, HostSettings hosts, std::chrono::milliseconds timeout)
    : m_store(store)
    , m_hosts(std::move(hosts))
    , m_timeout(timeout)
{
    // The refusal is only logged; nothing calls ignoreSslErrors, so the reply still fails and send
    // reports it.
    QObject::connect(&m_network, &QNetworkAccessManager::sslErrors, &m_network,
                     [](QNetworkReply *reply, const QList<QSslError> &errors) {
                         QStringList reasons;
                         for (const QSslError &error : errors)
                             reasons << error.errorString();
                         qCWarning(lcApi).noquote() << (u"--- TLS certificate refused for "_s + reply->url().host()
                                                        + u": "_s + reasons.join(u"; "_s) + u" ---"_s);
                     });
}

QCoro::Task<HeaderMap> ApiService::_authHeaders()
{
    HeaderMap headers = jsonHeaders();
    const auto token = co_await m_store.getToken();
    // A token stored with or without the "Bearer " prefix is sent with exactly one; a missing or
    // empty token sends no Authorization header.
    if (token && !token->isEmpty())
        headers.append({u"Authorization"_s, token->startsWith(u"Bearer "_s) ? *token : u"Bearer "_s + *token});
    co_return headers;
}

QCoro::Task<ApiReply> ApiService::send(QByteArray verb, QString url, HeaderMap headers, QByteArray body)
{
    // Every request passes m_gate before anything is sent.
    co_await m_gate.passage();
    // The TLS configuration is built on the first request and reused by later ones.
    if (!m_ssl)
        m_ssl = m_hosts.sslConfiguration();
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    request.setSslConfiguration(*m_ssl);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The status of the first reply is what counts, and following a redirect
    // could carry the credentials to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // No cookie jar: nothing the panel sets outlives a sign-out.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    // Any verb other than POST is sent as a GET, and the body is not sent.
    QNetworkReply *reply = verb == "POST" ? m_network.post(request, body) : m_network.get(request);
    // A reply is read into memory whole: one larger than any real one is cut
    // off, whatever sends it.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
        // total is the announced length, or -1 when unknown, so an announced oversize reply is
        // aborted at its first report; otherwise the running count trips the check.
        if (!*tooLarge && (received > kMaxReplyBytes || total > kMaxReplyBytes)) {
            *tooLarge = true;
            reply->abort();
        }
    });
    // Returns false when m_timeout passes before the reply finishes.
    const bool finished = co_await qCoro(reply).waitForFinished(m_timeout);
    if (!finished) {
        // The request runs on; its late reply is dropped when it comes.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        throw HttpFailure(HttpFailure::Kind::timeout, u"Request to "_s + url + u" timed out"_s);
    }
    // From here on, every exit, including the throws below, releases the reply with deleteLater.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply,
                                                                          [](QNetworkReply *r) { r->deleteLater(); });
    // The abort leaves a cancellation error code, so the size is checked before the error code to
    // report the real cause.
    if (*tooLarge) {
        qCWarning(lcApi).noquote() << (u"--- Reply from "_s + url + u" refused: larger than 16 MiB ---"_s);
        throw HttpFailure(HttpFailure::Kind::other, u"The reply from "_s + url + u" is larger than 16 MiB"_s);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A failure without a status, such as a failed TLS handshake, is thrown; a 404 or a 500 has a
    // status and comes back as a reply.
    if (isTransportFailure(reply->error()) || !status.isValid())
        throw HttpFailure(failureKind(reply->error()), reply->errorString());

    ApiReply result;
    result.statusCode = status.toInt();
    const auto rawHeaders = reply->rawHeaderPairs();
    for (const auto &header : rawHeaders)
        result.headers.append({header.first, header.second});
    try {
        // A body the character set rejects becomes an HttpFailure of kind other.
        result.body = ApiReplies::decodeBody(reply->readAll(), QString::fromLatin1(reply->rawHeader("Content-Type")));
    } catch (const std::runtime_error &failure) {
        throw HttpFailure(HttpFailure::Kind::other, QString::fromUtf8(failure.what()));
    }
    co_return result;
}

QCoro::Task<ApiReply> ApiService::_get(QString url, HeaderMap headers)
{
    qCDebug(lcApi).noquote() << (u"--- GET "_s + url + u" ---"_s);
    const ApiReply reply = co_await send("GET", url, headers, {});
    qCDebug(lcApi).noquote() << (u"--- RAW SERVER API RESPONSE: "_s + QString::number(reply.statusCode) + u" | "_s
                + cut(reply.body, kGetLogLimit, true) + u" ---"_s);
    co_return reply;
}

QCoro::Task<ApiReply> ApiService::_post(QString url, HeaderMap headers, QString body)
{
    qCDebug(lcApi).noquote() << (u"--- POST "_s + url + u" ---"_s);
    qCDebug(lcApi).noquote() << (u"--- HEADERS: "_s + headerText(headers) + u" ---"_s);
    qCDebug(lcApi).noquote() << (u"--- BODY: "_s + body + u" ---"_s);
    const ApiReply reply = co_await send("POST", url, headers, body.toUtf8());
    qCDebug(lcApi).noquote() << (u"--- RESPONSE "_s + QString::number(reply.statusCode) + u" | "_s
                + cut(reply.body, kPostLogLimit, false) + u" ---"_s);
    co_return reply;
}

QCoro::Task<LoginResponse> ApiService::login(QString email, QString password)
{
    try {
        const HeaderMap headers = jsonHeaders();
        Json body = Json::object();
        // Only the email is trimmed; the password is sent as typed.
        body["email"] = email.trimmed().toStdString();
        body["password"] = password.toStdString();
        body["device_id"] = "windows_desktop_client";
        const QString bodyText = QString::fromStdString(body.dump());
        const QString url = HostSettings::httpsUrl(m_hosts.panelHost, u"/public/api/login"_s);

        qCDebug(lcApi).noquote() << (u"--- SENDING LOGIN REQUEST TO: "_s + url + u" ---"_s);
        qCDebug(lcApi).noquote() << (u"--- BODY: "_s + bodyText + u" ---"_s);
        const ApiReply reply = co_await _post(url, headers, bodyText);
        qCDebug(lcApi).noquote() << (u"--- RAW LOGIN RESPONSE: "_s + QString::number(reply.statusCode) + u" | BODY: "_s + reply.body
                    + u" ---"_s);

        const int status = reply.statusCode;
        // Status mapping: 401 means wrong credentials, 422 gives the server's validation message,
        // 5xx the fixed server error, 2xx success, and anything else, e.g. 403, the server's
        // message or "Login failed (403).".
        if (status == 401)
            throw ApiException::invalidCredentials();
        if (status == 422)
            throw ApiException::badRequest(
                ApiReplies::_extractMessage(ApiReplies::_tryDecode(reply.body)).value_or(u"Validation error."_s));
        if (status >= 500)
            throw ApiException::serverError();
        if (status >= 200 && status <= 299) {
            // An undecodable 2xx body reaches LoginResponse::parse as a null value.
            LoginResponse response = LoginResponse::parse(ApiReplies::_tryDecode(reply.body).value_or(Json()));
            qCDebug(lcApi).noquote() << u"--- LOGIN SUCCESS ---"_s;
            co_return response;
        }
        throw ApiException::badRequest(ApiReplies::_extractMessage(ApiReplies::_tryDecode(reply.body))
                                           .value_or(u"Login failed ("_s + QString::number(status) + u")."_s));
    } catch (const ApiException &) {
        // ApiExceptions thrown above pass through as they are.
        throw;
    } catch (const HttpFailure &failure) {
        // Timeouts, and connection or TLS failures, become the fixed user-facing errors; other
        // transport failures keep their text under the unknown type.
        switch (failure.kind()) {
        case HttpFailure::Kind::timeout:
            throw ApiException::timeoutError();
        case HttpFailure::Kind::connection:
        case HttpFailure::Kind::tls:
            throw ApiException::networkError();
        case HttpFailure::Kind::other:
            break;
        }
        throw ApiException::unknown(QString::fromUtf8(failure.what()));
    } catch (const std::exception &failure) {
        throw ApiException::unknown(QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<> ApiService::registerDevice()
{
    const HeaderMap headers = co_await _authHeaders();
    const QString body = uR"({"device_id":"windows_pc_id"})"_s;
    // The API host is tried first, then the panel host. A 404 or 405 moves on to the next host, as
    // does a network failure; any other status ends the loop, and failure on both hosts is silent.
    for (const QString &host : {m_hosts.apiHost, m_hosts.panelHost}) {
        ApiReply reply;
        try {
            reply = co_await _post(HostSettings::httpsUrl(host, u"/api/device_register"_s), headers, body);
        } catch (const std::exception &) {
            continue;
        }
        if (reply.statusCode != 404 && reply.statusCode != 405)
            co_return;
    }
}

QCoro::Task<QList<ServerModel>> ApiService::fetchServers()
{
    const HeaderMap headers = co_await _authHeaders();
    // Candidate endpoints, tried in this order; the first that yields a usable list wins.
    const QString candidates[] = {
        HostSettings::httpsUrl(m_hosts.apiHost, u"/api/servers?per_page=200"_s),
        HostSettings::httpsUrl(m_hosts.panelHost, u"/api/servers?per_page=200"_s),
        HostSettings::httpsUrl(m_hosts.panelHost, u"/public/api/servers?per_page=200"_s),
        HostSettings::httpsUrl(m_hosts.apiHost, u"/api/servers"_s),
    };
    for (const QString &url : candidates) {
        ApiReply reply;
        try {
            reply = co_await _get(url, headers);
        } catch (const std::exception &) {
            continue;
        }
        // A 401 ends the search at once, without trying the remaining candidates.
        if (reply.statusCode == 401) {
            // A refusal of a request without a token is no expired session;
            // treating it as one would clear and reload in a loop.
            if (onUnauthorized && carriesToken(headers))
                onUnauthorized();
            // Thrown with the unauthorized type even when no token was sent, which loadServers
            // turns into authRequired.
            throw ApiException::sessionExpired();
        }
        // Other non-2xx statuses, such as a 404 from a host without this route, move on to the
        // next candidate.
        if (reply.statusCode < 200 || reply.statusCode > 299)
            continue;
        // Any decoding or parsing failure skips the candidate instead of failing the fetch.
        try {
            const auto decoded = ApiReplies::_tryDecode(reply.body);
            if (!decoded)
                continue;
            const Json *items = ApiReplies::_extractList(*decoded);
            if (!items || items->empty())
                continue;
            QList<ServerModel> servers = ApiReplies::_parseServerList(*items);
            if (servers.isEmpty())
                continue;
            qCDebug(lcApi).noquote() << (u"--- Loaded "_s + QString::number(servers.size()) + u" servers from "_s + url + u" ---"_s);
            co_return servers;
        } catch (const std::exception &) {
            continue;
        }
    }
    // No candidate gave a list, so the result is empty, which the server provider answers with
    // demo servers.
    co_return QList<ServerModel>{};
}
