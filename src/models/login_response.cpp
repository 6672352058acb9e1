/*
 * Turns a decoded sign-in reply into its token, throwing FormatException when the token is missing
 * or empty.
 */
#include "login_response.h"

#include "json_helpers.h"

LoginResponse LoginResponse::parse(const Json &decoded)
{
    const auto token = extractAuthToken(decoded);
    if (!token || token->isEmpty())
        throw FormatException("FormatException: Login response did not contain a token.");
    return LoginResponse{*token};
}
