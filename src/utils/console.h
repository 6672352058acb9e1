#pragma once

#include "credential_mask.h"

#include <QString>

#include <functional>

// Diagnostics: plain console lines without levels. Every line passes the
// credential mask before it is written, so no password, token or private key
// reaches the console whichever caller forgot to mask it.
void consoleLine(const QString &line);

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
