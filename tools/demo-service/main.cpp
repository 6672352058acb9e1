// A local HTTPS account panel for trying the client without a real service:
// one demo account, device registration and a server list whose entries lead
// to a local WireGuard peer (when run as root).

#include "console.h"
#include "demo_panel.h"
#include "demo_peer.h"
#include "https_server.h"
#include "local_ca.h"
#include "quit_on_signals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Wraps the value in single quotes for a POSIX shell, turning each embedded quote into '\''
// (close, escaped quote, reopen); for example a'b becomes 'a'\''b', which a shell reads back as
// a'b.
QString shellQuoted(const QString &value)
{
    QString quoted = value;
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u"'"_s + quoted + u"'"_s;
}

// Logs through the lcDemo category with noquote(), so paths and URLs print exactly as built.
void say(const QString &line)
{
    qCInfo(lcDemo).noquote() << line;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvi-demo-service"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Local HTTPS account panel for the Korvi VPN client."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port on 127.0.0.1 (0: any free port)."_s, u"port"_s, u"0"_s);
    const QCommandLineOption emailOption(u"email"_s, u"E-mail address of the demo account."_s, u"email"_s,
                                         u"demo@korvi.example"_s);
    const QCommandLineOption passwordOption(u"password"_s, u"Password of the demo account."_s, u"password"_s,
                                            u"korvi-demo"_s);
    const QCommandLineOption runtimeOption(u"runtime-dir"_s,
                                           u"Folder for the generated CA and certificates (default: a new "
                                           u"temporary folder, removed on exit)."_s,
                                           u"folder"_s);
    const QCommandLineOption readyOption(u"ready-file"_s,
                                         u"Once serving, write the client's settings (KORVI_API_HOST, "
                                         u"KORVI_PANEL_HOST, KORVI_CA_BUNDLE) to this file as shell "
                                         u"assignments."_s,
                                         u"file"_s);
    const QCommandLineOption noPeerOption(u"no-peer"_s, u"Do not start the local WireGuard peer."_s);
    parser.addOptions({portOption, emailOption, passwordOption, runtimeOption, readyOption, noPeerOption});
    parser.process(app);

    bool portValid = false;
    // toUInt rejects text and negative numbers. The 65535 bound keeps the later quint16 cast from
    // wrapping; 70000 would otherwise become 4464.
    const uint port = parser.value(portOption).toUInt(&portValid);
    if (!portValid || port > 65535) {
        say(u"Invalid --port"_s);
        return 2;
    }

    // The temporary folder exists only when --runtime-dir is empty, and it lives until main
    // returns. The CA files stay readable while serving and are removed on exit. A folder given on
    // the command line is used as is and kept.
    std::optional<QTemporaryDir> temporary;
    QString runtimeFolder = parser.value(runtimeOption);
    if (runtimeFolder.isEmpty()) {
        temporary.emplace(QDir::tempPath() + u"/korvi-demo-XXXXXX"_s);
        if (!temporary->isValid()) {
            say(u"Cannot create a runtime folder"_s);
            return 1;
        }
        runtimeFolder = temporary->path();
    }

    quitOnSignals();

    try {
        const LocalCa ca = LocalCa::create(runtimeFolder);
        DemoPanel panel(parser.value(emailOption), parser.value(passwordOption), DemoNetwork::generate());

        std::optional<DemoPeer> peer;
        // With --no-peer the condition short-circuits before canRun, so this text is the one
        // printed. Otherwise canRun gets a pointer to it and can give its own reason.
        QString reason = u"--no-peer given"_s;
        if (!parser.isSet(noPeerOption) && DemoPeer::canRun(&reason)) {
            peer.emplace(panel.network(), runtimeFolder);
            peer->start();
            say(u"WireGuard peer up: endpoint "_s + panel.network().endpoint + u", tunnel subnet "_s
                + panel.network().tunnelSubnet + u" (only this subnet is routed)"_s);
        } else {
            say(u"No local WireGuard peer ("_s + reason + u"): connecting will not reach a handshake."_s);
        }

        // The handler captures panel by reference. Panel is declared first and destroyed after the
        // server, so no request can reach a dead panel.
        HttpsServer server([&panel](const HttpsRequest &request) { return panel.handle(request); });
        // A port of 0 lets the system choose. The port actually bound is what the URL and ready
        // file report, and a return of 0 means listening failed.
        const quint16 listening = server.listen(ca, quint16(port));
        if (listening == 0) {
            say(u"Cannot listen on 127.0.0.1:"_s + QString::number(port));
            return 1;
        }
        const QString host = u"127.0.0.1:"_s + QString::number(listening);
        say(u"Demo panel: https://"_s + host);
        say(u"CA bundle: "_s + ca.caFile);
        say(u"Demo account: "_s + parser.value(emailOption) + u" (password: see --help)"_s);

        if (parser.isSet(readyOption)) {
            // QSaveFile writes to a temporary file and renames it on commit, so anyone watching
            // for the ready file sees either nothing or all three lines. If open fails, no file is
            // written and serving goes on.
            QSaveFile ready(parser.value(readyOption));
            if (ready.open(QIODevice::WriteOnly)) {
                ready.write((u"KORVI_API_HOST="_s + shellQuoted(host) + u"\nKORVI_PANEL_HOST="_s + shellQuoted(host)
                             + u"\nKORVI_CA_BUNDLE="_s + shellQuoted(ca.caFile) + u"\n"_s)
                                .toUtf8());
                ready.commit();
            }
        }
        // Runs until the application quits. Peer, server and panel stay alive for the whole loop
        // because they live in this try block.
        const int result = QCoreApplication::exec();
        say(u"Demo service stopped."_s);
        return result;
    } catch (const std::exception &failure) {
        say(u"Demo service failed: "_s + QString::fromLocal8Bit(failure.what()));
        return 1;
    }
}
