// Arbitrary bytes through the lenient readers and the server record mapping.
#include "country_utils.h"
#include "json_helpers.h"
#include "login_response.h"
#include "server_model.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // With exceptions turned off, bad input gives a discarded value instead of throwing, and such
    // input is skipped.
    const Json decoded = Json::parse(data, data + size, nullptr, false);
    if (decoded.is_discarded())
        return 0;

    (void)extractAuthToken(decoded);
    try {
        // parse must either throw FormatException or return a non-empty token; any other exception
        // escapes and ends the run as a crash.
        if (LoginResponse::parse(decoded).token.isEmpty())
            std::abort();
    } catch (const FormatException &) { }

    // For any value, fromJson must fill id, name and country and give a plugin address, and
    // getCountryCode must give two characters; visit is applied to the whole value and, for an
    // array, to each item.
    const auto visit = [](const Json &object) {
        (void)pickString(object, {"id", "name", "token"});
        (void)pickInt(object, {"ping", "latency", "ping_ms", "pingMs"});
        (void)pickMap(object, {"data", "user", "result"});
        const ServerModel server = ServerModel::fromJson(object);
        if (server.id.isEmpty() || server.name.isEmpty() || server.country.isEmpty())
            std::abort();
        if (server.serverAddressForPlugin().isEmpty())
            std::abort();
        (void)server.wireGuardConfig();
        if (getCountryCode(server.country).size() != 2)
            std::abort();
    };
    visit(decoded);
    if (decoded.is_array()) {
        for (const Json &item : decoded)
            visit(item);
    }
    return 0;
}
