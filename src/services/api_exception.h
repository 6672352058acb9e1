#pragma once

#include "message_exception.h"

#include <QString>

enum class ApiExceptionType { unauthorized, server, network, timeout, badRequest, unknown };

// "ApiExceptionType." followed by the value's name.
QString textForm(ApiExceptionType type);

// The one failure the account API client reports. Its text form is its message.
class ApiException : public MessageException
{
public:
    ApiException(ApiExceptionType type, QString message);

    ApiExceptionType type() const { return m_type; }

    static ApiException unknown(const QString &message);
    static ApiException badRequest(const QString &message);
    // The sign-in refused with 401.
    static ApiException invalidCredentials();

    // The four fixed failures, created once and thrown as they are.
    static const ApiException &sessionExpired();
    static const ApiException &serverError();
    static const ApiException &networkError();
    static const ApiException &timeoutError();

private:
    ApiExceptionType m_type;
};
