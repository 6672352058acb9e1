#pragma once

#include <QString>

#include <functional>

// Diagnostics: plain console lines without levels. Every line passes the
// credential mask before it is written, so no password, token or private key
// reaches the console whichever caller forgot to mask it.
void consoleLine(const QString &line);

// Replaces credentials in a text: JSON "password", token and private key
// members, Authorization header values and "PrivateKey =" values.
QString maskCredentials(const QString &text);

inline const QString kCredentialMask = QStringLiteral("***");

// Tests read the lines through a sink; without one they go to standard output.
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
};
