/*
 * Keeps the client's preferences in an INI file through QSettings, with the session token sealed
 * by a TokenSealer and stored as Base64. Every write goes through commit, which syncs once and, if
 * the file cannot be written, rolls memory back and throws StorageException. Every access first
 * checks that the file parsed. getToken also seals a token that was kept in the clear when it
 * reads it.
 */
#include "storage_service.h"

#include "console.h"
#include "storage_exception.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTokenKey = u"auth_token"_s;
const QString kEmailKey = u"auth_email"_s;
const QString kSelectedServerKey = u"selected_server_id"_s;
const QString kBlockKey = u"block_when_disconnected"_s;
const QString kFavoritesKey = u"favorite_servers"_s;

} // namespace

StorageService::StorageService(std::unique_ptr<TokenSealer> sealer)
    : m_sealer(std::move(sealer))
    , m_settings(QSettings::IniFormat, QSettings::UserScope, u"korvi-vpn"_s, u"korvi-vpn"_s)
{ }

StorageService::StorageService(std::unique_ptr<TokenSealer> sealer, const QString &fileName)
    : m_sealer(std::move(sealer))
    , m_settings(fileName, QSettings::IniFormat)
{ }

QSettings &StorageService::_prefs()
{
    // A file that failed to parse is never read or overwritten: every getter and setter throws
    // instead.
    if (m_settings.status() == QSettings::FormatError)
        throw StorageException(u"The preferences file cannot be read: "_s + m_settings.fileName());
    return m_settings;
}

std::optional<QString> StorageService::read(const QString &key)
{
    const QVariant value = _prefs().value(key);
    // An absent key gives none; any stored value, including an empty one, comes back as text.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void StorageService::write(const QString &key, const QString &value)
{
    commit({{key, value}});
}

void StorageService::remove(const QString &key)
{
    commit({{key, std::nullopt}});
}

void StorageService::commit(const QList<std::pair<QString, std::optional<QVariant>>> &changes)
{
    QSettings &prefs = _prefs();
    QList<std::pair<QString, QVariant>> before;
    for (const auto &[key, value] : changes) {
        // The previous value is recorded before the change, with an invalid QVariant meaning the
        // key was absent, so a rollback can remove it again.
        before.append({key, prefs.value(key)});
        if (value)
            prefs.setValue(key, *value);
        else
            prefs.remove(key);
    }
    // One sync covers all the changes, so saveSession's token and email reach disk together or
    // both revert.
    prefs.sync();
    if (prefs.status() == QSettings::NoError)
        return;
    // What could not be written must not linger in memory either, where the
    // next successful write would store it after all.
    for (const auto &[key, value] : std::as_const(before)) {
        if (value.isValid())
            prefs.setValue(key, value);
        else
            prefs.remove(key);
    }
    throw StorageException(u"The preferences file cannot be written: "_s + m_settings.fileName());
}

QString StorageService::sealed(const QString &token)
{
    try {
        // The sealer's raw bytes are Base64-encoded so the INI file holds only ASCII; any
        // std::exception from sealing becomes a StorageException.
        return QString::fromLatin1(m_sealer->seal(token.toUtf8()).toBase64());
    } catch (const std::exception &failure) {
        throw StorageException(u"The session token cannot be sealed: "_s + QString::fromUtf8(failure.what()));
    }
}

void StorageService::storeSealed(const QString &token)
{
    write(kTokenKey, sealed(token));
}

QCoro::Task<> StorageService::saveToken(QString token)
{
    storeSealed(token);
    co_return;
}

QCoro::Task<std::optional<QString>> StorageService::getToken()
{
    const auto stored = read(kTokenKey);
    if (!stored)
        co_return std::nullopt;
    // Text that is not valid Base64 yields no decoded value, which sends it straight to the
    // clear-text path below.
    const auto decoded = QByteArray::fromBase64Encoding(stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && !stored->isEmpty()) {
        std::optional<QByteArray> plain;
        try {
            plain = m_sealer->unseal(*decoded);
        } catch (const std::exception &failure) {
            // A damaged key must not block the program: the session is lost,
            // and the next sign-in makes a new key.
            qCWarning(lcSession).noquote() << (u"--- The stored session cannot be unsealed ("_s
                                               + QString::fromUtf8(failure.what()) + u"); signed out ---"_s);
            co_return std::nullopt;
        }
        // None from the sealer means the data was not sealed with this key, so the stored text is
        // treated as a clear-text token.
        if (plain)
            co_return QString::fromUtf8(*plain);
    }
    // A token an earlier version kept in the clear: used as it is and sealed
    // now, so it does not stay readable on disk; if that cannot be written at
    // the moment, the next read tries again.
    try {
        storeSealed(*stored);
    } catch (const StorageException &failure) {
        qCWarning(lcSession).noquote() << (u"--- The session token stays unsealed for now: "_s + failure.message()
                                           + u" ---"_s);
    }
    // The stored text is returned even when resealing failed.
    co_return stored;
}

QCoro::Task<> StorageService::saveSession(QString token, QString email)
{
    commit({{kTokenKey, sealed(token)}, {kEmailKey, email}});
    co_return;
}

QCoro::Task<> StorageService::clearToken()
{
    remove(kTokenKey);
    co_return;
}

QCoro::Task<> StorageService::saveEmail(QString email)
{
    write(kEmailKey, email);
    co_return;
}

QCoro::Task<std::optional<QString>> StorageService::getEmail()
{
    co_return read(kEmailKey);
}

QCoro::Task<> StorageService::clearEmail()
{
    remove(kEmailKey);
    co_return;
}

QCoro::Task<> StorageService::setSelectedServerId(QString id)
{
    if (id.isEmpty())
        remove(kSelectedServerKey);
    else
        write(kSelectedServerKey, id);
    co_return;
}

QCoro::Task<std::optional<QString>> StorageService::getSelectedServerId()
{
    co_return read(kSelectedServerKey);
}

QCoro::Task<> StorageService::setFavoriteServerIds(QStringList ids)
{
    // Stored as a list QVariant so that several ids read back as a string list.
    if (ids.isEmpty())
        remove(kFavoritesKey);
    else
        commit({{kFavoritesKey, QVariant(ids)}});
    co_return;
}

QCoro::Task<QStringList> StorageService::getFavoriteServerIds()
{
    const QVariant value = _prefs().value(kFavoritesKey);
    // A single id reads back from the INI file as plain text.
    QStringList ids = value.toStringList();
    // Empty entries and repeated ids are dropped; removeDuplicates keeps the first occurrence, so
    // the starred order is preserved.
    ids.removeAll(QString());
    ids.removeDuplicates();
    co_return ids;
}

QCoro::Task<> StorageService::setBlockWhenDisconnected(bool on)
{
    write(kBlockKey, on ? u"true"_s : u"false"_s);
    co_return;
}

QCoro::Task<bool> StorageService::getBlockWhenDisconnected()
{
    // Only the exact text "true" turns the kill switch on; an absent key or any other value reads
    // as off.
    co_return read(kBlockKey) == u"true"_s;
}
