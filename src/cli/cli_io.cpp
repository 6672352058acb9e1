#include "cli_io.h"

#include <QByteArray>

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

std::optional<QString> readStandardLine()
{
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

CliIo CliIo::standard()
{
    CliIo io;
    io.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
    io.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    io.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    io.colour = io.outIsTerminal && qEnvironmentVariableIsEmpty("NO_COLOR");
    io.out = [](const QString &text) { write(stdout, text); };
    io.err = [](const QString &text) { write(stderr, text); };
    io.readLine = [terminal = io.inIsTerminal](const QString &prompt, bool echo) -> std::optional<QString> {
        if (!terminal)
            return readStandardLine();
        write(stderr, prompt);
        termios saved{};
        const bool hide = !echo && ::tcgetattr(STDIN_FILENO, &saved) == 0;
        if (hide) {
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            quiet.c_lflag |= ECHONL;
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
        auto line = readStandardLine();
        if (hide)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        return line;
    };
    return io;
}
