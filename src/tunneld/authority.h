#pragma once

#include <QCoroTask>
#include <QString>

// Decides whether a caller on the bus may change the tunnel. The caller is
// named by its unique bus name only: the service never trusts an identity a
// caller puts in its message.
class Authority
{
public:
    virtual ~Authority() = default;

    // `interactive`: the caller allows an authentication prompt. Throws
    // std::runtime_error when no decision can be had.
    virtual QCoro::Task<bool> isAuthorized(QString busName, bool interactive) = 0;
};
