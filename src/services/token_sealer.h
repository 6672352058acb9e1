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

    // A key that cannot be used (unreadable, damaged) is replaced by a new
    // one: whatever it sealed is lost either way. Throws std::runtime_error
    // when sealing is impossible (no key can be created).
    virtual QByteArray seal(const QByteArray &plain) = 0;
    // None when the data was not sealed by this user's key: a token written in
    // the clear by an earlier version, or damaged data. Throws
    // std::runtime_error when the key exists but cannot be used.
    virtual std::optional<QByteArray> unseal(const QByteArray &sealed) = 0;
};
