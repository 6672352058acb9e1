// Property: a credential placed anywhere in a JSON body never reaches a
// console line. The fuzzer shapes the document; the secret goes under a
// credential key, or into a configuration's PrivateKey line, at a place it picks.
#include "console.h"
#include "json.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const char *const kCredentialKeys[] = {"password",    "token",     "access_token", "accessToken", "bearer_token",
                                       "bearerToken", "api_token", "apiToken",     "private_key", "privateKey"};
const char *const kPlainKeys[] = {"email", "data", "user", "message", "id", "config", "x"};

Json randomValue(FuzzedDataProvider &in, const Json &secretValue, bool &placed, int depth);

Json randomObject(FuzzedDataProvider &in, const Json &secretValue, bool &placed, int depth)
{
    Json object = Json::object();
    const int members = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < members; ++i) {
        if (!placed && in.ConsumeBool()) {
            object[kCredentialKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kCredentialKeys) - 1)]] = secretValue;
            placed = true;
        } else {
            const std::string key = in.ConsumeBool()
                ? kPlainKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kPlainKeys) - 1)]
                : in.ConsumeRandomLengthString(12);
            object[key] = randomValue(in, secretValue, placed, depth + 1);
        }
    }
    return object;
}

Json randomValue(FuzzedDataProvider &in, const Json &secretValue, bool &placed, int depth)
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
            array.push_back(randomValue(in, secretValue, placed, depth + 1));
        return array;
    }
    case 3:
        return in.ConsumeBool() ? Json(nullptr) : Json(in.ConsumeBool());
    default:
        return randomObject(in, secretValue, placed, depth);
    }
}

bool validUtf8(const std::string &text)
{
    return QString::fromStdString(text).toStdString() == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // A secret long enough that it cannot turn up in the rest by chance.
    const std::string secret = "S3cr" + in.ConsumeRandomLengthString(20) + "t9Q";
    const bool inConfig = in.ConsumeBool();
    if (!validUtf8(secret) || (inConfig && secret.find_first_of("\r\n") != std::string::npos))
        return 0;

    const Json secretValue =
        inConfig ? Json("[Interface]\nPrivateKey = " + secret + "\nAddress = 10.0.0.2/32") : Json(secret);
    bool placed = false;
    Json body = randomObject(in, secretValue, placed, 0);
    if (!placed)
        body[inConfig ? "udp_configuration" : "password"] = secretValue;

    std::string dumped;
    try {
        dumped = body.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::type_error &) {
        return 0; // keys or texts that are not UTF-8 never come out of a decoder
    }
    const QString line = u"--- BODY: "_s + QString::fromStdString(dumped) + u" ---"_s;
    const QString withoutSecret = QString(line).replace(QString::fromStdString(secret), u"<>"_s);
    if (withoutSecret.contains(QString::fromStdString(secret)))
        return 0;
    if (maskCredentials(line).contains(QString::fromStdString(secret)))
        std::abort();
    return 0;
}
