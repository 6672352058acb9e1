#pragma once

#include "cli_arguments.h"
#include "cli_io.h"
#include "server_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>
#include <variant>

struct ProviderApp;
struct ProviderAppOptions;

// The command line's commands over the same state holders as the window.
// Each command waits for what it needs of the start-up work, does its part,
// and lets the work it started end before it hands back its exit status.
class Cli : public QObject
{
    Q_OBJECT

public:
    Cli(ProviderApp &app, CliIo io, QObject *parent = nullptr);

    // 0 on success, 1 on failure (one line on standard error).
    QCoro::Task<int> run(CliCommand command);

    // The server SERVER names: the one whose id it is, else the one whose
    // name, else whose country it is, in any case. A text when none or more
    // than one match.
    static std::variant<ServerModel, QString> findServer(const QList<ServerModel> &servers, const QString &wanted);

private:
    QCoro::Task<int> status(bool json);
    QCoro::Task<int> connectTo(QString wanted);
    QCoro::Task<int> disconnect();
    QCoro::Task<int> servers(bool json);
    QCoro::Task<int> login(QString email);
    QCoro::Task<int> logout();
    QCoro::Task<int> setBlockWhenDisconnected(bool on);

    // The tunnel's state as found at start has arrived.
    QCoro::Task<> tunnelStateKnown();
    // A load of the server list; the failure line when it yields none.
    QCoro::Task<std::optional<QString>> loadServers();
    // Lets the work a command set off end: a queued session expiry, the
    // disconnect and reload a sign-out starts.
    QCoro::Task<> settle();
    // Waits until the stage shows the connect's outcome.
    QCoro::Task<bool> waitForConnected(QString label);

    int fail(const QString &message);
    void progress(const QString &text);
    QString coloured(const QString &text, const char *code) const;

    ProviderApp &m_app;
    CliIo m_io;
    bool m_progressShown = false;
};

// Parses, builds and runs one command; the program's whole run. The
// platform's pieces stand in for those `options` leave unset.
int runCommandLine(const QStringList &arguments, CliIo io, ProviderAppOptions options);
