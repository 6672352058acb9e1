/*
 * Runs an external program as a coroutine and reports whether it ended normally with exit code 0,
 * along with its trimmed, merged output.
 */
#include "command.h"

#include <QCoroProcess>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

QCoro::Task<CommandResult> runCommand(QString program, QStringList arguments, std::chrono::milliseconds timeout,
                                      QByteArray input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    auto coro = qCoro(process);
    if (!co_await coro.start(program, arguments))
        co_return CommandResult{false, program + u" could not be started: "_s + process.errorString()};
    if (!input.isEmpty()) {
        process.write(input);
        // Closing the write channel gives the child end-of-file after the input.
        process.closeWriteChannel();
    }
    if (!co_await coro.waitForFinished(timeout)) {
        process.kill();
        // The killed process is given five more seconds so its partial output can be read.
        co_await coro.waitForFinished(std::chrono::seconds(5));
        co_return CommandResult{false,
                                program + u" did not finish in time and was stopped. "_s
                                    + QString::fromLocal8Bit(process.readAll()).trimmed()};
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    co_return CommandResult{ok, QString::fromLocal8Bit(process.readAll()).trimmed()};
}
