#include "services/api_service.h"

#include "services/storage_service.h"
#include "utils/api_exception.h"
#include "utils/console.h"
#include "utils/json_helpers.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kGetLogLimit = 800;
constexpr qsizetype kPostLogLimit = 500;

HeaderMap jsonHeaders()
{
    return {{u"Content-Type"_s, u"application/json"_s}, {u"Accept"_s, u"application/json"_s}};
}

QString headerText(const HeaderMap &headers)
{
    QStringList members;
    for (const auto &[name, value] : headers)
        members << name + u": "_s + value;
    return u"{"_s + members.join(u", "_s) + u"}"_s;
}

bool carriesToken(const HeaderMap &headers)
{
    for (const auto &header : headers) {
        if (header.first == u"Authorization"_s)
            return true;
    }
    return false;
}

HttpFailure::Kind failureKind(QNetworkReply::NetworkError error)
{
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
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || (error >= QNetworkReply::ProtocolUnknownError && error < QNetworkReply::InternalServerError);
}

QString cut(const QString &text, qsizetype limit, bool marker)
{
    const QString masked = maskCredentials(text);
    if (masked.size() <= limit)
        return masked;
    return masked.left(limit) + (marker ? u"..."_s : QString());
}

QString jsonElementText(const Json &value)
{
    return value.is_string() ? jsonText(value) : QString::fromStdString(value.dump());
}

} // namespace

HttpFailure::HttpFailure(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{
}

ApiService::ApiService(StorageService &store, HostSettings hosts, std::chrono::milliseconds timeout)
    : m_store(store)
    , m_hosts(std::move(hosts))
    , m_ssl(m_hosts.sslConfiguration())
    , m_timeout(timeout)
{
}

QCoro::Task<HeaderMap> ApiService::_authHeaders()
{
    HeaderMap headers = jsonHeaders();
    const auto token = co_await m_store.getToken();
    if (token && !token->isEmpty())
        headers.append({u"Authorization"_s, token->startsWith(u"Bearer "_s) ? *token : u"Bearer "_s + *token});
    co_return headers;
}

QString ApiService::decodeBody(const QByteArray &bytes, const QString &contentType)
{
    const QStringList parts = contentType.split(u';');
    const QString mediaType = parts.value(0).trimmed().toLower();
    QString charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString parameter = parts[i].trimmed();
        if (parameter.startsWith(u"charset="_s, Qt::CaseInsensitive)) {
            charset = parameter.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty())
        charset = mediaType == u"application/json"_s ? u"utf-8"_s : u"iso-8859-1"_s;

    QStringDecoder decoder(charset.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        throw HttpFailure(HttpFailure::Kind::other, u"Unsupported character set in the reply: "_s + charset);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw HttpFailure(HttpFailure::Kind::other, u"The reply body is not valid "_s + charset);
    return text;
}

QCoro::Task<ApiReply> ApiService::send(QByteArray verb, QString url, HeaderMap headers, QByteArray body)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    request.setSslConfiguration(m_ssl);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply *reply = verb == "POST" ? m_network.post(request, body) : m_network.get(request);
    const bool finished = co_await qCoro(reply).waitForFinished(m_timeout);
    if (!finished) {
        // The request runs on; its late reply is dropped when it comes.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        throw HttpFailure(HttpFailure::Kind::timeout, u"Request to "_s + url + u" timed out"_s);
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply,
                                                                         [](QNetworkReply *r) { r->deleteLater(); });

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) || !status.isValid())
        throw HttpFailure(failureKind(reply->error()), reply->errorString());

    ApiReply result;
    result.statusCode = status.toInt();
    const auto rawHeaders = reply->rawHeaderPairs();
    for (const auto &header : rawHeaders)
        result.headers.append({header.first, header.second});
    result.body = decodeBody(reply->readAll(), QString::fromLatin1(reply->rawHeader("Content-Type")));
    co_return result;
}

QCoro::Task<ApiReply> ApiService::_get(QString url, HeaderMap headers)
{
    consoleLine(u"--- GET "_s + url + u" ---"_s);
    const ApiReply reply = co_await send("GET", url, headers, {});
    consoleLine(u"--- RAW SERVER API RESPONSE: "_s + QString::number(reply.statusCode) + u" | "_s
                + cut(reply.body, kGetLogLimit, true) + u" ---"_s);
    co_return reply;
}

QCoro::Task<ApiReply> ApiService::_post(QString url, HeaderMap headers, QString body)
{
    consoleLine(u"--- POST "_s + url + u" ---"_s);
    consoleLine(u"--- HEADERS: "_s + headerText(headers) + u" ---"_s);
    consoleLine(u"--- BODY: "_s + body + u" ---"_s);
    const ApiReply reply = co_await send("POST", url, headers, body.toUtf8());
    consoleLine(u"--- RESPONSE "_s + QString::number(reply.statusCode) + u" | "_s
                + cut(reply.body, kPostLogLimit, false) + u" ---"_s);
    co_return reply;
}

std::optional<Json> ApiService::_tryDecode(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded())
        return std::nullopt;
    return decoded;
}

std::optional<QString> ApiService::_extractMessage(const std::optional<Json> &decoded)
{
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    for (const char *key : {"message", "error", "detail", "msg"}) {
        const auto member = decoded->find(key);
        if (member != decoded->end() && member->is_string()) {
            const QString text = jsonText(*member).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    const auto errors = decoded->find("errors");
    if (errors == decoded->end() || !errors->is_object() || errors->empty())
        return std::nullopt;
    const Json &first = errors->begin().value();
    if (!first.is_array() || first.empty())
        return std::nullopt;
    return jsonElementText(first.front());
}

QCoro::Task<LoginResponse> ApiService::login(QString email, QString password)
{
    try {
        const HeaderMap headers = jsonHeaders();
        Json body = Json::object();
        body["email"] = email.trimmed().toStdString();
        body["password"] = password.toStdString();
        body["device_id"] = "windows_desktop_client";
        const QString bodyText = QString::fromStdString(body.dump());
        const QString url = HostSettings::httpsUrl(m_hosts.panelHost, u"/public/api/login"_s);

        consoleLine(u"--- SENDING LOGIN REQUEST TO: "_s + url + u" ---"_s);
        consoleLine(u"--- BODY: "_s + bodyText + u" ---"_s);
        const ApiReply reply = co_await _post(url, headers, bodyText);
        consoleLine(u"--- RAW LOGIN RESPONSE: "_s + QString::number(reply.statusCode) + u" | BODY: "_s + reply.body
                    + u" ---"_s);

        const int status = reply.statusCode;
        if (status == 401)
            throw ApiException::badRequest(u"Invalid credentials. Please check your email and password."_s);
        if (status == 422)
            throw ApiException::badRequest(_extractMessage(_tryDecode(reply.body)).value_or(u"Validation error."_s));
        if (status >= 500)
            throw ApiException::serverError();
        if (status >= 200 && status <= 299) {
            LoginResponse response = LoginResponse::parse(_tryDecode(reply.body).value_or(Json()));
            consoleLine(u"--- LOGIN SUCCESS ---"_s);
            co_return response;
        }
        throw ApiException::badRequest(_extractMessage(_tryDecode(reply.body))
                                           .value_or(u"Login failed ("_s + QString::number(status) + u")."_s));
    } catch (const ApiException &) {
        throw;
    } catch (const HttpFailure &failure) {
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
        if (reply.statusCode == 401) {
            // A refusal of a request without a token is no expired session;
            // treating it as one would clear and reload in a loop.
            if (onUnauthorized && carriesToken(headers))
                onUnauthorized();
            throw ApiException::sessionExpired();
        }
        if (reply.statusCode < 200 || reply.statusCode > 299)
            continue;
        try {
            const auto decoded = _tryDecode(reply.body);
            if (!decoded)
                continue;
            const Json *items = _extractList(*decoded);
            if (!items || items->empty())
                continue;
            QList<ServerModel> servers = _parseServerList(*items);
            if (servers.isEmpty())
                continue;
            consoleLine(u"--- Loaded "_s + QString::number(servers.size()) + u" servers from "_s + url + u" ---"_s);
            co_return servers;
        } catch (const std::exception &) {
            continue;
        }
    }
    co_return QList<ServerModel>{};
}

const Json *ApiService::_extractList(const Json &decoded)
{
    if (decoded.is_array())
        return &decoded;
    if (!decoded.is_object())
        return nullptr;
    for (const char *key : {"data", "servers", "result", "results", "items", "vpn_servers"}) {
        const auto member = decoded.find(key);
        if (member == decoded.end())
            continue;
        if (member->is_array() && !member->empty())
            return &*member;
        if (member->is_object()) {
            for (const char *inner : {"data", "servers", "items"}) {
                const auto nested = member->find(inner);
                if (nested != member->end() && nested->is_array() && !nested->empty())
                    return &*nested;
            }
        }
    }
    for (const auto &member : decoded.items()) {
        if (member.value().is_array() && !member.value().empty())
            return &member.value();
    }
    return nullptr;
}

QList<ServerModel> ApiService::_parseServerList(const Json &items)
{
    QList<ServerModel> servers;
    servers.reserve(qsizetype(items.size()));
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        try {
            servers.append(ServerModel::fromJson(item));
        } catch (const std::exception &) {
            continue;
        }
    }
    return servers;
}
