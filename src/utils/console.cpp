#include "console.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

ConsoleSink &sink()
{
    static ConsoleSink current;
    return current;
}

} // namespace

void consoleLine(const QString &line)
{
    const QString masked = maskCredentials(line);
    if (sink()) {
        sink()(masked);
        return;
    }
    const QByteArray bytes = masked.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

ScopedConsoleSink::ScopedConsoleSink(ConsoleSink sink)
    : m_previous(std::exchange(::sink(), std::move(sink)))
{ }

ScopedConsoleSink::~ScopedConsoleSink()
{
    ::sink() = std::move(m_previous);
}
