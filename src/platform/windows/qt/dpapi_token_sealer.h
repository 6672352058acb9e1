#pragma once

#include "token_sealer.h"

// Seals the session token with DPAPI in the user's scope: only the same user
// on the same machine can read it back, with no key file of our own.
class DpapiTokenSealer final : public TokenSealer
{
public:
    // Throws std::runtime_error when DPAPI refuses.
    QByteArray seal(const QByteArray &plain) override;
    // None for a clear token of an earlier version or damaged data.
    std::optional<QByteArray> unseal(const QByteArray &sealed) override;
};
