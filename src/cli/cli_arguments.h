#pragma once

#include <QString>
#include <QStringList>

#include <variant>

// One run of `korvi`, as read from its arguments.
struct CliCommand {
    enum class Kind { help, version, status, connect, disconnect, servers, login, logout, set };

    Kind kind = Kind::help;
    // help: the command asked about, or empty for the overview.
    QString topic;
    bool json = false;
    bool verbose = false;
    // connect: the server; login: the e-mail address. Empty when not given.
    QString argument;
    // set: the setting's new value.
    bool on = false;
};

// Wrong usage: what was wrong, and the command it concerns (empty: none yet).
struct CliUsageError {
    QString message;
    QString command;
};

// The arguments after the program's name.
std::variant<CliCommand, CliUsageError> parseCliArguments(const QStringList &arguments);

// The usage text of one command, or of the program for an empty name.
QString cliUsage(const QString &command);
// The command's full help (`korvi COMMAND --help`), or the program's.
QString cliHelp(const QString &command);
