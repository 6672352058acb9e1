#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <optional>

// Where the client talks to: read once at start from the environment, with the
// defaults compiled in at build time.
struct HostSettings {
    QString apiHost;    // service API host, host[:port]
    QString panelHost;  // account panel host
    QString portalHost; // client portal host
    QString webmailHost;
    // Trusted in addition to the system's CAs (self-hosted panels, tests).
    QList<QSslCertificate> extraCaCertificates;

    // "https://" + host + path.
    static QString httpsUrl(const QString &host, const QString &path);
    // The client portal's sign-in page (sign-up link, "Client Area").
    QString clientPortalSignInUrl() const;

    // The system CAs plus the extra ones; peers are always verified.
    QSslConfiguration sslConfiguration() const;

    // KORVI_API_HOST, KORVI_PANEL_HOST, KORVI_PORTAL_HOST, KORVI_WEBMAIL_HOST,
    // KORVI_CA_BUNDLE. A host that is not a plain host[:port] is refused with a
    // console line and the default is kept, so the environment cannot turn a
    // request into another URL.
    static HostSettings fromEnvironment();
    static HostSettings defaults();

    // The value when it is a plain host, IPv4 address or [IPv6] literal with an
    // optional port; none otherwise.
    static std::optional<QString> validHost(const QString &value);
    // PEM certificates of a file; none when it cannot be read or holds none.
    static std::optional<QList<QSslCertificate>> readCaBundle(const QString &path);
};
