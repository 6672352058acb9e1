#pragma once

#include <QString>

#include <exception>
#include <string>

enum class ApiExceptionType { unauthorized, server, network, timeout, badRequest, unknown };

// "ApiExceptionType." followed by the value's name.
QString textForm(ApiExceptionType type);

// The one failure the account API client reports. Its text form is its message.
class ApiException : public std::exception
{
public:
    ApiException(ApiExceptionType type, QString message);

    ApiExceptionType type() const { return m_type; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

    static ApiException unknown(const QString &message);
    static ApiException badRequest(const QString &message);

    // The four fixed failures, created once and thrown as they are.
    static const ApiException &sessionExpired();
    static const ApiException &serverError();
    static const ApiException &networkError();
    static const ApiException &timeoutError();

private:
    ApiExceptionType m_type;
    QString m_message;
    std::string m_utf8;
};
