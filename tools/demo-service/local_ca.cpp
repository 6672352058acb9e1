/*
 * Creates a short-lived certificate authority and a localhost server certificate by running the
 * openssl command line in a given folder. It writes an extensions file, makes a self-signed CA,
 * then a server key and request that the CA signs. It then deletes the CA key and the request and
 * loads ca.pem, server.pem and server.key into Qt types. Both certificates use P-256 keys and last
 * 7 days. Every failure throws std::runtime_error.
 */
#include "local_ca.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

void openssl(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(u"openssl"_s);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    // Waits up to 60 s. A timeout, crash or nonzero exit all throw with the openssl output and the
    // process error text.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(("openssl " + arguments.join(u' ') + u": "_s
                                  + QString::fromLocal8Bit(process.readAll()) + process.errorString())
                                     .toStdString());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot read " + path).toStdString());
    return file.readAll();
}

} // namespace

LocalCa LocalCa::create(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    // Owner-only access, since the unencrypted server key stays in this folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto path = [&dir](const QString &name) { return dir.filePath(name); };

    QFile extensions(path(u"server.ext"_s));
    if (!extensions.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("Cannot write the certificate extensions");
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                     "basicConstraints=critical,CA:FALSE\n"
                     "keyUsage=critical,digitalSignature\n"
                     "extendedKeyUsage=serverAuth\n");
    extensions.close();

    // -nodes leaves the keys unencrypted, so QSslKey can load them without a passphrase.
    const QStringList ecKey = {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    openssl(QStringList{u"req"_s, u"-x509"_s} + ecKey
            + QStringList{u"-keyout"_s, path(u"ca.key"_s), u"-out"_s, path(u"ca.pem"_s), u"-days"_s, u"7"_s, u"-subj"_s,
                          u"/CN=Korvi Local Test CA"_s, u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s,
                          u"-addext"_s, u"keyUsage=critical,keyCertSign,cRLSign"_s});
    openssl(QStringList{u"req"_s} + ecKey
            + QStringList{u"-keyout"_s, path(u"server.key"_s), u"-out"_s, path(u"server.csr"_s), u"-subj"_s,
                          u"/CN=localhost"_s});
    // -CAcreateserial also writes a serial file named after the CA certificate into this folder.
    openssl({u"x509"_s, u"-req"_s, u"-in"_s, path(u"server.csr"_s), u"-CA"_s, path(u"ca.pem"_s), u"-CAkey"_s,
             path(u"ca.key"_s), u"-CAcreateserial"_s, u"-out"_s, path(u"server.pem"_s), u"-days"_s, u"7"_s,
             u"-extfile"_s, path(u"server.ext"_s)});
    // Nothing more is ever signed: the CA key goes at once.
    QFile::remove(path(u"ca.key"_s));
    QFile::remove(path(u"server.csr"_s));

    LocalCa ca;
    ca.caFile = path(u"ca.pem"_s);
    ca.caCertificate = QSslCertificate(readFile(ca.caFile), QSsl::Pem);
    ca.serverCertificate = QSslCertificate(readFile(path(u"server.pem"_s)), QSsl::Pem);
    ca.serverKey = QSslKey(readFile(path(u"server.key"_s)), QSsl::Ec, QSsl::Pem);
    // Files that exist but parse to nothing give null objects, so they are caught here rather than
    // at TLS setup.
    if (ca.caCertificate.isNull() || ca.serverCertificate.isNull() || ca.serverKey.isNull())
        throw std::runtime_error("The generated certificates cannot be loaded");
    return ca;
}
