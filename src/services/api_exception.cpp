/*
 * Builds the API client's failures. Each carries a type and a user message held by the
 * MessageException base. textForm gives the type's qualified name. The four fixed failures are
 * function-local statics built on first use, so each is translated with the language in force at
 * that first call, and later calls return the same object.
 */
#include "api_exception.h"

#include <QCoreApplication>

QString textForm(ApiExceptionType type)
{
    switch (type) {
    case ApiExceptionType::unauthorized:
        return QStringLiteral("ApiExceptionType.unauthorized");
    case ApiExceptionType::server:
        return QStringLiteral("ApiExceptionType.server");
    case ApiExceptionType::network:
        return QStringLiteral("ApiExceptionType.network");
    case ApiExceptionType::timeout:
        return QStringLiteral("ApiExceptionType.timeout");
    case ApiExceptionType::badRequest:
        return QStringLiteral("ApiExceptionType.badRequest");
    case ApiExceptionType::unknown:
        break;
    }
    // Any value outside the named ones also gets the unknown form.
    return QStringLiteral("ApiExceptionType.unknown");
}

ApiException::ApiException(ApiExceptionType type, QString message)
    : MessageException(std::move(message))
    , m_type(type)
{ }

ApiException ApiException::unknown(const QString &message)
{
    return {ApiExceptionType::unknown, message};
}

ApiException ApiException::badRequest(const QString &message)
{
    return {ApiExceptionType::badRequest, message};
}

ApiException ApiException::invalidCredentials()
{
    // Typed badRequest, not unauthorized, although it answers a 401.
    return badRequest(QCoreApplication::translate("ApiService", "Invalid credentials. Please check your email and password."));
}

const ApiException &ApiException::sessionExpired()
{
    // Built once, thread-safely by the language's rules for local statics; a language change later
    // does not re-translate it.
    static const ApiException e(ApiExceptionType::unauthorized,
                                QCoreApplication::translate("ApiService", "Session expired. Please sign in again."));
    return e;
}

const ApiException &ApiException::serverError()
{
    static const ApiException e(ApiExceptionType::server, QCoreApplication::translate("ApiService", "Server error. Please try again later."));
    return e;
}

const ApiException &ApiException::networkError()
{
    static const ApiException e(ApiExceptionType::network,
                                QCoreApplication::translate("ApiService", "Network error. Check your connection and try again."));
    return e;
}

const ApiException &ApiException::timeoutError()
{
    static const ApiException e(ApiExceptionType::timeout, QCoreApplication::translate("ApiService", "Request timed out. Try again."));
    return e;
}
