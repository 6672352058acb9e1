/*
 * Makes a fresh WireGuard key pair: 32 random bytes from libsodium, clamped into a Curve25519
 * private scalar, multiplied by the base point to get the public key, both returned in base64.
 */
#include "wireguard_keys.h"

#include <QByteArray>

#include <sodium.h>

#include <stdexcept>

WireGuardKeyPair WireGuardKeyPair::generate()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
    unsigned char secret[crypto_scalarmult_curve25519_SCALARBYTES];
    unsigned char shared[crypto_scalarmult_curve25519_BYTES];
    randombytes_buf(secret, sizeof secret);
    // WireGuard's clamping of a private key, as `wg genkey` does it.
    secret[0] &= 248;
    secret[31] = (secret[31] & 127) | 64;
    if (crypto_scalarmult_curve25519_base(shared, secret) != 0)
        throw std::runtime_error("Cannot derive a WireGuard public key");
    WireGuardKeyPair pair{
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(secret), sizeof secret).toBase64()),
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(shared), sizeof shared).toBase64()),
    };
    // Wipes the raw secret from the stack, so the only copy left is the base64 text in the
    // returned pair.
    sodium_memzero(secret, sizeof secret);
    return pair;
}
