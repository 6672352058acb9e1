// Properties of the console mask on a JSON body the fuzzer shapes:
// - a credential placed anywhere never reaches the line: a member's value, a
//   configuration's PrivateKey line, or the key in wg's refusal of it (held in
//   a JSON string, and as a line of wg's own output);
// - a limited mask gives a prefix of the whole masked line;
// - masking a masked line changes nothing;
// - the work grows with the length of the text, not faster.
#include "console.h"
#include "json.h"

#include <QString>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const char *const kCredentialKeys[] = {"password",    "token",     "access_token", "accessToken", "bearer_token",
                                       "bearerToken", "api_token", "apiToken",     "private_key", "privateKey"};
const char *const kPlainKeys[] = {"email", "data", "user", "message", "id", "config", "x"};
const std::string kRefusal = "Key is not the correct length or format: `";

enum class Shape { member, configuration, refusal };

template<size_t N>
std::string pick(FuzzedDataProvider &in, const char *const (&keys)[N])
{
    return keys[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// What to hide and where it went. A member's value is hidden for its key,
// so it goes under a credential key; a configuration or wg's refusal is hidden
// for what it says, so it may go under any key.
struct Secret {
    Json value;
    bool underAnyKey = false;
    bool placed = false;
};

std::string plainKey(FuzzedDataProvider &in)
{
    return in.ConsumeBool() ? pick(in, kPlainKeys) : in.ConsumeRandomLengthString(12);
}

Json randomValue(FuzzedDataProvider &in, Secret &secret, int depth);

Json randomObject(FuzzedDataProvider &in, Secret &secret, int depth)
{
    Json object = Json::object();
    const int members = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < members; ++i) {
        if (!secret.placed && in.ConsumeBool()) {
            object[secret.underAnyKey && in.ConsumeBool() ? plainKey(in) : pick(in, kCredentialKeys)] = secret.value;
            secret.placed = true;
        } else {
            object[plainKey(in)] = randomValue(in, secret, depth + 1);
        }
    }
    return object;
}

Json randomValue(FuzzedDataProvider &in, Secret &secret, int depth)
{
    switch (depth > 4 ? 0 : in.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return in.ConsumeRandomLengthString(24);
    case 1:
        return in.ConsumeIntegral<int64_t>();
    case 2: {
        Json array = Json::array();
        const int items = in.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < items; ++i)
            array.push_back(randomValue(in, secret, depth + 1));
        return array;
    }
    case 3:
        return in.ConsumeBool() ? Json(nullptr) : Json(in.ConsumeBool());
    default:
        return randomObject(in, secret, depth);
    }
}

bool validUtf8(const std::string &text)
{
    return QString::fromStdString(text).toStdString() == text;
}

void require(bool holds)
{
    if (!holds)
        std::abort();
}

qsizetype visits(const QString &text)
{
    qsizetype count = 0;
    detail::maskCredentials(text, -1, count);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // A secret long enough that it cannot turn up in the rest by chance.
    const std::string secretText = "S3cr" + in.ConsumeRandomLengthString(20) + "t9Q";
    const auto shape = Shape(in.ConsumeIntegralInRange(0, 2));
    if (!validUtf8(secretText) || (shape != Shape::member && secretText.find_first_of("\r\n") != std::string::npos))
        return 0;
    const QString secret = QString::fromStdString(secretText);

    Secret placing{secretText, shape != Shape::member};
    if (shape == Shape::configuration)
        placing.value = "[Interface]\nPrivateKey = " + secretText + "\nAddress = 10.0.0.2/32";
    else if (shape == Shape::refusal)
        placing.value = kRefusal + secretText + "'\nConfiguration parsing error";
    Json body = randomObject(in, placing, 0);
    if (!placing.placed)
        body[shape == Shape::member ? "password" : in.ConsumeBool() ? "udp_configuration" : "message"] = placing.value;

    std::string dumped;
    try {
        dumped = body.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::type_error &) {
        return 0; // keys or texts that are not UTF-8 never come out of a decoder
    }
    const QString line = u"--- BODY: "_s + QString::fromStdString(dumped) + u" ---"_s;
    const QString withoutSecret = QString(line).replace(secret, u"<>"_s);
    if (withoutSecret.contains(secret))
        return 0;

    const QString masked = maskCredentials(line);
    require(!masked.contains(secret));
    // wg's own words as the tunnel service passes them on.
    if (shape == Shape::refusal) {
        const QString refusal = QString::fromStdString(placing.value.get<std::string>());
        require(!maskCredentials(u"Failed to start VPN: "_s + refusal).contains(secret));
    }

    require(maskCredentials(masked) == masked);

    const qsizetype limit = in.ConsumeIntegralInRange<qsizetype>(0, masked.size() + 1);
    require(maskCredentials(line, limit) == masked.left(limit + 1));

    // Copies on lines of their own: each costs about what the line alone does
    // (up to a few times that where a masked value of one copy reads on into
    // the next and changes what is kept there), never the square: eight
    // copies would then cost 64 times the line.
    constexpr int copies = 8;
    require(visits(QStringList(copies, line).join(u'\n')) <= 3 * copies * visits(line));
    return 0;
}
