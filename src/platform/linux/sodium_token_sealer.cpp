/*
 * Seals and unseals small secrets with libsodium's XChaCha20-Poly1305 under a key kept in a
 * per-user file. seal creates the key file through createKeyFile when it is absent and writes a
 * random nonce followed by ciphertext and tag; unseal splits that layout back apart. A key that
 * cannot be used is replaced when sealing. When unsealing, a missing key yields nothing and a
 * damaged one throws.
 */
#include "sodium_token_sealer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr auto kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr auto kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Binds a sealed value to its use.
constexpr unsigned char kAssociatedData[] = "korvi auth_token";

// Appends the text of the current errno, so callers restore errno to the failure that matters
// before calling.
[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error((what + u": "_s + QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    // write may store only part of the buffer or be interrupted by a signal; the loop continues
    // from the unwritten rest and retries on EINTR.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Writes a fresh key to a private temporary file and moves it into place, so
// the key file never exists half-written or readable by others. A new key is
// linked, so a second process creating its key at the same moment keeps the
// first one's; a replacement is renamed over the unusable one.
void createKeyFile(const QString &keyFile, bool replace)
{
    const QString folder = QFileInfo(keyFile).absolutePath();
    if (!QDir().mkpath(folder))
        fail(u"Cannot create "_s + folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    unsigned char key[kKeyBytes];
    crypto_aead_xchacha20poly1305_ietf_keygen(key);
    // The process id keeps the temporaries of concurrent processes apart, and O_EXCL refuses a
    // leftover file of the same name rather than reusing it.
    const QByteArray temporary = QFile::encodeName(keyFile + u".%1.tmp"_s.arg(::getpid()));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        sodium_memzero(key, sizeof key);
        fail(u"Cannot create the token key"_s);
    }
    // fsync makes the key durable before it becomes visible under its real name.
    const bool written = writeAll(fd, key, sizeof key) && ::fsync(fd) == 0;
    sodium_memzero(key, sizeof key);
    ::close(fd);
    if (!written) {
        ::unlink(temporary.constData());
        fail(u"Cannot write the token key"_s);
    }
    if (replace) {
        if (::rename(temporary.constData(), QFile::encodeName(keyFile).constData()) != 0) {
            const int renameError = errno;
            ::unlink(temporary.constData());
            errno = renameError;
            fail(u"Cannot replace the token key"_s);
        }
        return;
    }
    // link fails with EEXIST instead of overwriting when another process stored a key first, which
    // then stays in use; the temporary name is removed either way.
    const int linked = ::link(temporary.constData(), QFile::encodeName(keyFile).constData());
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (linked != 0 && linkError != EEXIST) {
        errno = linkError;
        fail(u"Cannot store the token key"_s);
    }
}

} // namespace

SodiumTokenSealer::SodiumTokenSealer(QString keyFile)
    : m_keyFile(std::move(keyFile))
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

QString SodiumTokenSealer::defaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/korvi-vpn/token.key"_s;
}

std::optional<QByteArray> SodiumTokenSealer::key(bool create)
{
    QFile file(m_keyFile);
    if (!file.exists()) {
        if (!create)
            return std::nullopt;
        createKeyFile(m_keyFile, false);
    }
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((u"Cannot read the token key: "_s + file.errorString()).toStdString());
    // Reading one byte more than a key detects a file that is too long as well as one that is too
    // short.
    QByteArray key = file.read(kKeyBytes + 1);
    if (key.size() != qsizetype(kKeyBytes))
        throw std::runtime_error("The token key file is damaged");
    return key;
}

QByteArray SodiumTokenSealer::seal(const QByteArray &plain)
{
    QByteArray keyBytes;
    try {
        keyBytes = *key(true);
    } catch (const std::runtime_error &) {
        // An unusable key would fail every sign-in until someone deletes it
        // by hand; nothing it sealed can be read anyway.
        createKeyFile(m_keyFile, true);
        // The fresh key is read back from the file, so sealing uses exactly the bytes that a later
        // unseal will read.
        keyBytes = *key(false);
    }
    // The layout is nonce, then ciphertext as long as the input, then tag: a 32-byte token seals
    // to 24 + 32 + 16 = 72 bytes.
    QByteArray sealed(qsizetype(kNonceBytes + plain.size() + kTagBytes), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long sealedSize = 0;
    // The associated data excludes the string's terminating zero; unseal passes the same bytes, or
    // the tag check fails.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &sealedSize, reinterpret_cast<const unsigned char *>(plain.constData()),
        size_t(plain.size()), kAssociatedData, sizeof kAssociatedData - 1, nullptr, nonce,
        reinterpret_cast<const unsigned char *>(keyBytes.constData()));
    sodium_memzero(keyBytes.data(), size_t(keyBytes.size()));
    return sealed;
}

std::optional<QByteArray> SodiumTokenSealer::unseal(const QByteArray &sealed)
{
    // Anything shorter than a nonce plus a tag cannot be a sealed value.
    if (sealed.size() < qsizetype(kNonceBytes + kTagBytes))
        return std::nullopt;
    auto keyBytes = key(false);
    if (!keyBytes)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray plain(sealed.size() - qsizetype(kNonceBytes + kTagBytes), Qt::Uninitialized);
    unsigned long long plainSize = 0;
    const int result = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char *>(plain.data()), &plainSize, nullptr, nonce + kNonceBytes,
        size_t(sealed.size()) - kNonceBytes, kAssociatedData, sizeof kAssociatedData - 1, nonce,
        reinterpret_cast<const unsigned char *>(keyBytes->constData()));
    sodium_memzero(keyBytes->data(), size_t(keyBytes->size()));
    // A wrong key, altered bytes or different associated data all fail the tag check and give
    // nothing.
    if (result != 0)
        return std::nullopt;
    return plain;
}
