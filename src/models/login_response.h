#pragma once

#include "json.h"

#include <QString>

#include <stdexcept>

// A sign-in reply that holds no token. Not an API failure: the sign-in turns
// it into one.
class FormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct LoginResponse {
    QString token;

    static LoginResponse parse(const Json &decoded);
};
