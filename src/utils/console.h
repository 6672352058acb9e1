#pragma once

#include "credential_mask.h"

#include <QLoggingCategory>
#include <QString>

#include <functional>

// The console: one logging category per area, and one message handler that
// applies the credential mask to every message that reaches it (ours, Qt's and
// QML's) before writing it as a plain line to standard error. A category can
// be silenced with QT_LOGGING_RULES, e.g. "korvi.api.debug=false".
//
// Diagnostic lines are debug messages of their area; failures are warnings.
Q_DECLARE_LOGGING_CATEGORY(lcApi)     // korvi.api: requests and replies
Q_DECLARE_LOGGING_CATEGORY(lcTunnel)  // korvi.tunnel: the tunnel and its component
Q_DECLARE_LOGGING_CATEGORY(lcSession) // korvi.session: sign-in, sign-out, expiry
Q_DECLARE_LOGGING_CATEGORY(lcServers) // korvi.servers: the server catalogue
Q_DECLARE_LOGGING_CATEGORY(lcUi)      // korvi.ui: the window and its views
Q_DECLARE_LOGGING_CATEGORY(lcDemo)    // korvi.demo: the local demo service
Q_DECLARE_LOGGING_CATEGORY(lcService) // korvi.service: the privileged tunnel service

// Installs the handler. Every program that links this library gets it when
// its QCoreApplication is created; calling it again does nothing.
void installConsoleHandler();

// Tests read the lines through a sink, masked like everything else; without
// one they go to standard error.
using ConsoleSink = std::function<void(const QString &line)>;

class ScopedConsoleSink
{
public:
    explicit ScopedConsoleSink(ConsoleSink sink);
    ~ScopedConsoleSink();
    ScopedConsoleSink(const ScopedConsoleSink &) = delete;
    ScopedConsoleSink &operator=(const ScopedConsoleSink &) = delete;

private:
    ConsoleSink m_previous;
    QtMessageHandler m_previousHandler;
};
