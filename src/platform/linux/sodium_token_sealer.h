#pragma once

#include "token_sealer.h"

#include <QString>

// XChaCha20-Poly1305 under a random per-user key. The key file is created on
// first use, mode 0600, in the user's data folder.
class SodiumTokenSealer final : public TokenSealer
{
public:
    explicit SodiumTokenSealer(QString keyFile = defaultKeyFile());

    QByteArray seal(const QByteArray &plain) override;
    std::optional<QByteArray> unseal(const QByteArray &sealed) override;

    // <data folder>/korvi-vpn/token.key; the data folder follows XDG_DATA_HOME.
    static QString defaultKeyFile();

private:
    // The key, created when `create` is set and none exists yet; none when
    // there is no key file and `create` is not set.
    std::optional<QByteArray> key(bool create);

    QString m_keyFile;
};
