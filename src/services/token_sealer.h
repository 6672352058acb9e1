#pragma once

#include <QByteArray>

#include <optional>

// Seals the session token at rest so that only the same user on the same
// machine can read it back. Linux uses a libsodium key file; Windows will use
// DPAPI behind the same interface.
class TokenSealer
{
public:
    virtual ~TokenSealer() = default;

    // Throws std::runtime_error when sealing is impossible (no key can be
    // created or read).
    virtual QByteArray seal(const QByteArray &plain) = 0;
    // None when the data was not sealed by this user's key: a token written in
    // the clear by an earlier version, or damaged data.
    virtual std::optional<QByteArray> unseal(const QByteArray &sealed) = 0;
};
