#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost, made with the openssl command in a private folder.
struct LocalCa {
    QString caFile; // PEM, for KORVI_CA_BUNDLE or QSslConfiguration
    QSslCertificate caCertificate;
    QSslCertificate serverCertificate;
    QSslKey serverKey;

    // Throws std::runtime_error when openssl fails.
    static LocalCa create(const QString &folder);
};
