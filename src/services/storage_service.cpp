#include "storage_service.h"

#include "storage_exception.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTokenKey = u"auth_token"_s;
const QString kEmailKey = u"auth_email"_s;
const QString kSelectedServerKey = u"selected_server_id"_s;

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
    if (m_settings.status() == QSettings::FormatError)
        throw StorageException(u"The preferences file cannot be read: "_s + m_settings.fileName());
    return m_settings;
}

std::optional<QString> StorageService::read(const QString &key)
{
    const QVariant value = _prefs().value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void StorageService::write(const QString &key, const QString &value)
{
    _prefs().setValue(key, value);
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError)
        throw StorageException(u"The preferences file cannot be written: "_s + m_settings.fileName());
}

void StorageService::remove(const QString &key)
{
    _prefs().remove(key);
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError)
        throw StorageException(u"The preferences file cannot be written: "_s + m_settings.fileName());
}

void StorageService::storeSealed(const QString &token)
{
    QByteArray sealed;
    try {
        sealed = m_sealer->seal(token.toUtf8());
    } catch (const std::exception &failure) {
        throw StorageException(u"The session token cannot be sealed: "_s + QString::fromUtf8(failure.what()));
    }
    write(kTokenKey, QString::fromLatin1(sealed.toBase64()));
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
    const auto decoded = QByteArray::fromBase64Encoding(stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && !stored->isEmpty()) {
        if (const auto plain = m_sealer->unseal(*decoded))
            co_return QString::fromUtf8(*plain);
    }
    // A token an earlier version kept in the clear: used as it is and sealed
    // now, so it does not stay readable on disk.
    storeSealed(*stored);
    co_return stored;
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
