/*
 * Lenient readers of API replies, all built on member(), which finds a key only in an object. The
 * pick functions try several keys in order and return the first value that qualifies. Whole
 * numbers are accepted as JSON integers, rounded reals or decimal and hexadecimal strings.
 * extractAuthToken combines pickString and pickMap to look for a token at the top level, then in
 * one nested object.
 */
#include "json_helpers.h"

#include <cmath>
#include <limits>

namespace {

const Json *member(const Json &json, std::string_view key)
{
    if (!json.is_object())
        return nullptr;
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN, infinities and values outside
// the qint64 range give nothing.
std::optional<qint64> intFromReal(double value)
{
    // Halves away from zero; values beyond the integer range do not qualify.
    const double rounded = std::round(value);
    constexpr double limit = 9223372036854775808.0; // 2^63
    // 2^63 is exact as a double; -2^63 is qint64's minimum and passes, while +2^63 would overflow
    // and is refused.
    if (!std::isfinite(rounded) || rounded < -limit || rounded >= limit)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

} // namespace

QString jsonText(const Json &stringValue)
{
    const auto &s = stringValue.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Outer white space, one sign and a "0x" prefix are allowed, after which only digits of the base
// may follow. "-0x1F" gives -31. A bare "0x" is not over two characters, so it stays base 10 and
// fails on the "x".
std::optional<qint64> parseWholeNumber(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.front() == u'+' || t.front() == u'-') {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hex = base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
        if (!digit && !hex)
            return std::nullopt;
    }
    bool ok = false;
    const quint64 magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    if (!negative) {
        if (magnitude > maxPositive)
            return std::nullopt;
        return qint64(magnitude);
    }
    if (magnitude > maxPositive + 1)
        return std::nullopt;
    // "-9223372036854775808" has magnitude 2^63, which cannot be negated as a qint64 and is
    // returned as the minimum directly.
    return magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
}

// Unsigned values above the qint64 maximum, booleans, null, arrays and objects give nothing.
std::optional<qint64> wholeNumber(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<qint64>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<quint64>();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    case Json::value_t::number_float:
        return intFromReal(value.get<double>());
    case Json::value_t::string:
        return parseWholeNumber(jsonText(value));
    default:
        return std::nullopt;
    }
}

// A key whose value is not a string, or is blank after trimming, passes the turn to the next key.
std::optional<QString> pickString(const Json &json, JsonKeys keys)
{
    for (const auto key : keys) {
        const Json *value = member(json, key);
        if (!value || !value->is_string())
            continue;
        const QString text = jsonText(*value).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

std::optional<qint64> pickInt(const Json &json, JsonKeys keys)
{
    for (const auto key : keys) {
        if (const Json *value = member(json, key)) {
            if (auto number = wholeNumber(*value))
                return number;
        }
    }
    return std::nullopt;
}

const Json *pickMap(const Json &json, JsonKeys keys)
{
    for (const auto key : keys) {
        const Json *value = member(json, key);
        if (value && value->is_object())
            return value;
    }
    return nullptr;
}

// Nested tokens are read only from the first of "data", "user" and "result" that is an object,
// with a key list that adds api_token and drops bearer_token.
std::optional<QString> extractAuthToken(const Json &decoded)
{
    if (!decoded.is_object())
        return std::nullopt;
    if (auto token = pickString(decoded, {"token", "access_token", "accessToken", "bearer_token", "bearerToken"}))
        return token;
    if (const Json *nested = pickMap(decoded, {"data", "user", "result"}))
        return pickString(*nested, {"token", "access_token", "accessToken", "api_token", "apiToken"});
    return std::nullopt;
}
