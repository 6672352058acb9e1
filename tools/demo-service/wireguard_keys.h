#pragma once

#include <QString>

// A Curve25519 key pair in WireGuard's base64 form.
struct WireGuardKeyPair {
    QString privateKey;
    QString publicKey;

    static WireGuardKeyPair generate();
};
