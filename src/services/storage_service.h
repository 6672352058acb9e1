#pragma once

#include "token_sealer.h"

#include <QCoroTask>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The values kept between runs: "auth_token" (sealed), "auth_email",
// "selected_server_id", "favorite_servers" and the kill switch. A failure of the preferences file (it cannot be
// written) or of the sealer reaches the caller as StorageException.
class StorageService
{
public:
    // The user's preferences file (INI, follows XDG_CONFIG_HOME).
    explicit StorageService(std::unique_ptr<TokenSealer> sealer);
    StorageService(std::unique_ptr<TokenSealer> sealer, const QString &fileName);
    StorageService(const StorageService &) = delete;
    StorageService &operator=(const StorageService &) = delete;

    QCoro::Task<> saveToken(QString token);
    QCoro::Task<std::optional<QString>> getToken();
    QCoro::Task<> clearToken();

    QCoro::Task<> saveEmail(QString email);
    // Both at once, or neither: a token stored without its address would
    // sign the next start in without one.
    QCoro::Task<> saveSession(QString token, QString email);
    QCoro::Task<std::optional<QString>> getEmail();
    QCoro::Task<> clearEmail();

    // An empty id removes the key.
    QCoro::Task<> setSelectedServerId(QString id);
    QCoro::Task<std::optional<QString>> getSelectedServerId();

    // "favorite_servers": the ids the user starred, in the order starred. An
    // empty list removes the key.
    QCoro::Task<> setFavoriteServerIds(QStringList ids);
    QCoro::Task<QStringList> getFavoriteServerIds();

    // "block_when_disconnected": the kill switch, off unless set.
    QCoro::Task<> setBlockWhenDisconnected(bool on);
    QCoro::Task<bool> getBlockWhenDisconnected();

    QString fileName() const { return m_settings.fileName(); }

private:
    QSettings &_prefs();
    void write(const QString &key, const QString &value);
    void remove(const QString &key);
    // One write of the file; a key without a value is removed.
    void commit(const QList<std::pair<QString, std::optional<QVariant>>> &changes);
    QString sealed(const QString &token);
    std::optional<QString> read(const QString &key);
    void storeSealed(const QString &token);

    std::unique_ptr<TokenSealer> m_sealer;
    QSettings m_settings;
};
