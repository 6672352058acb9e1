/*
 * Builds the client's endpoint settings from compiled-in default hosts, each of which an
 * environment variable can replace if it passes validHost, plus optional extra CA certificates
 * read from a PEM file. A refused or unreadable value logs a warning and keeps the default instead
 * of failing. The result supplies HTTPS URLs and a peer-verifying TLS configuration.
 */
#include "host_settings.h"

#include "console.h"

#include <QFile>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

QString hostFromEnvironment(const char *name, const QString &fallback)
{
    // Unset and whitespace-only variables both fall back silently; only a non-empty value that is
    // not a plain authority is logged.
    const QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty())
        return fallback;
    if (const auto host = HostSettings::validHost(value))
        return *host;
    qCWarning(lcApi).noquote() << (u"--- Ignoring "_s + QString::fromLatin1(name) + u": not a host[:port] ---"_s);
    return fallback;
}

} // namespace

QString HostSettings::httpsUrl(const QString &host, const QString &path)
{
    // Plain concatenation: the path is expected to start with a slash, and neither part is encoded
    // or checked.
    return u"https://"_s + host + path;
}

QString HostSettings::clientPortalSignInUrl() const
{
    return httpsUrl(portalHost, u"/clientportal/index.php?fuse=home&view=login"_s);
}

QSslConfiguration HostSettings::sslConfiguration() const
{
    // Starting from the application default keeps the system CAs, so the bundle's certificates
    // only add trust.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaCertificates.isEmpty())
        configuration.addCaCertificates(extraCaCertificates);
    return configuration;
}

HostSettings HostSettings::defaults()
{
    return HostSettings{
        QStringLiteral(KORVI_DEFAULT_API_HOST),
        QStringLiteral(KORVI_DEFAULT_PANEL_HOST),
        QStringLiteral(KORVI_DEFAULT_PORTAL_HOST),
        QStringLiteral(KORVI_DEFAULT_WEBMAIL_HOST),
        {},
    };
}

HostSettings HostSettings::fromEnvironment()
{
    HostSettings settings = defaults();
    settings.apiHost = hostFromEnvironment("KORVI_API_HOST", settings.apiHost);
    settings.panelHost = hostFromEnvironment("KORVI_PANEL_HOST", settings.panelHost);
    settings.portalHost = hostFromEnvironment("KORVI_PORTAL_HOST", settings.portalHost);
    settings.webmailHost = hostFromEnvironment("KORVI_WEBMAIL_HOST", settings.webmailHost);
    // The bundle path is not trimmed; a failed read leaves extraCaCertificates empty, as in the
    // defaults.
    const QString bundle = qEnvironmentVariable("KORVI_CA_BUNDLE");
    if (!bundle.isEmpty()) {
        if (const auto certificates = readCaBundle(bundle))
            settings.extraCaCertificates = *certificates;
        else
            qCWarning(lcApi).noquote() << (u"--- KORVI_CA_BUNDLE holds no readable PEM certificate: "_s + bundle + u" ---"_s);
    }
    return settings;
}

std::optional<QString> HostSettings::validHost(const QString &value)
{
    // Only the authority may come from outside: anything that would add a
    // path, query, fragment or user part is refused.
    const QUrl url(u"https://"_s + value, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment() || value.contains(u'@') || value.contains(u'/') || value.contains(u'\\'))
        return std::nullopt;
    // The value must equal what QUrl prints back as the authority, so anything the parser would
    // rewrite or re-encode is refused. Only differences of letter case pass, and the value is
    // returned as given: "Api.Example.org:8443" is accepted unchanged.
    if (url.authority(QUrl::FullyEncoded) != value.toLower())
        return std::nullopt;
    return value;
}

std::optional<QList<QSslCertificate>> HostSettings::readCaBundle(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return std::nullopt;
    return certificates;
}
