/*
 * Turns a reply into data in stages. Bytes become text by the Content-Type's character set, and
 * text becomes JSON without throwing. The JSON is then searched, in fixed key orders, either for
 * an error message or for the server array, whose objects become records. Nothing here keeps
 * state.
 */
#include "api_replies.h"

#include "json_helpers.h"

#include <QStringDecoder>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

QString jsonElementText(const Json &value)
{
    // Non-string entries are shown as compact JSON, e.g. 42 or {"a":1}.
    return value.is_string() ? jsonText(value) : QString::fromStdString(value.dump());
}

} // namespace

namespace ApiReplies {

QString decodeBody(const QByteArray &bytes, const QString &contentType)
{
    // Example: application/json; charset="UTF-8" gives the media type application/json and, with
    // the quotes stripped, the set UTF-8.
    const QStringList parts = contentType.split(u';');
    const QString mediaType = parts.value(0).trimmed().toLower();
    QString charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString parameter = parts[i].trimmed();
        // If the parameter is repeated, the last one wins.
        if (parameter.startsWith(u"charset="_s, Qt::CaseInsensitive)) {
            charset = parameter.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty())
        charset = mediaType == u"application/json"_s ? u"utf-8"_s : u"iso-8859-1"_s;

    // An unknown set name makes the decoder invalid, which is refused below.
    QStringDecoder decoder(charset.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        throw std::runtime_error((u"Unsupported character set in the reply: "_s + charset).toStdString());
    QString text = decoder.decode(bytes);
    // Bytes that are not valid in the set are refused; the partly replaced text is discarded.
    if (decoder.hasError())
        throw std::runtime_error((u"The reply body is not valid "_s + charset).toStdString());
    return text;
}

std::optional<Json> _tryDecode(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // With the third argument false, bad JSON yields a discarded value instead of an exception.
    Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded())
        return std::nullopt;
    return decoded;
}

std::optional<QString> _extractMessage(const std::optional<Json> &decoded)
{
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    // The first non-blank string wins: {"message":" ","error":"Bad"} gives "Bad".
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
    // Only the first member of "errors", in the object's iteration order, and only its first entry
    // count: {"errors":{"email":["taken"]}} gives "taken".
    const Json &first = errors->begin().value();
    if (!first.is_array() || first.empty())
        return std::nullopt;
    return jsonElementText(first.front());
}

const Json *_extractList(const Json &decoded)
{
    if (decoded.is_array())
        return &decoded;
    if (!decoded.is_object())
        return nullptr;
    for (const char *key : {"data", "servers", "result", "results", "items", "vpn_servers"}) {
        const auto member = decoded.find(key);
        if (member == decoded.end())
            continue;
        // An empty array under a known key is passed over, so a later key or the generic scan can
        // still find servers.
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
    // As a last resort, any member holding a non-empty array is taken, in the object's iteration
    // order.
    for (const auto &member : decoded.items()) {
        if (member.value().is_array() && !member.value().empty())
            return &member.value();
    }
    return nullptr;
}

QList<ServerModel> _parseServerList(const Json &items)
{
    QList<ServerModel> servers;
    servers.reserve(qsizetype(items.size()));
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        try {
            // A record that ServerModel::fromJson rejects is skipped, so one bad entry does not
            // lose the rest.
            servers.append(ServerModel::fromJson(item));
        } catch (const std::exception &) {
            continue;
        }
    }
    return servers;
}

} // namespace ApiReplies
