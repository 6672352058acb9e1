#include "console.h"

#include <QCoreApplication>

#include <cstdio>

Q_LOGGING_CATEGORY(lcApi, "korvi.api")
Q_LOGGING_CATEGORY(lcTunnel, "korvi.tunnel")
Q_LOGGING_CATEGORY(lcSession, "korvi.session")
Q_LOGGING_CATEGORY(lcServers, "korvi.servers")
Q_LOGGING_CATEGORY(lcUi, "korvi.ui")
Q_LOGGING_CATEGORY(lcDemo, "korvi.demo")
Q_LOGGING_CATEGORY(lcService, "korvi.service")

namespace {

ConsoleSink &sink()
{
    static ConsoleSink current;
    return current;
}

void writeMasked(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Our own lines are written as they are; the toolkit's keep its pattern
    // (category and message by default, QT_MESSAGE_PATTERN otherwise).
    const bool ours = context.category && qstrncmp(context.category, "korvi.", 6) == 0;
    const QString line = maskCredentials(ours ? message : qFormatLogMessage(type, context, message));
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

void installConsoleHandler()
{
    static bool installed = false;
    if (!installed)
        qInstallMessageHandler(writeMasked);
    installed = true;
}

Q_COREAPP_STARTUP_FUNCTION(installConsoleHandler)

// A test framework may have put its own handler in place since start-up: the
// capture puts ours back for as long as it lives.
ScopedConsoleSink::ScopedConsoleSink(ConsoleSink sink)
    : m_previous(std::exchange(::sink(), std::move(sink)))
    , m_previousHandler(qInstallMessageHandler(writeMasked))
{
}

ScopedConsoleSink::~ScopedConsoleSink()
{
    qInstallMessageHandler(m_previousHandler);
    ::sink() = std::move(m_previous);
}
