#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

struct CommandResult {
    bool ok = false;
    QString output;
};

// Runs a command to its end; stdout and stderr are kept together for the
// failure text. `input` is written to its standard input (none: /dev/null). A
// command that hangs is killed after the time-out.
QCoro::Task<CommandResult> runCommand(QString program, QStringList arguments, std::chrono::milliseconds timeout,
                                      QByteArray input = {});
