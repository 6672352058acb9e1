/*
 * Binds CliIo to the process's standard streams. Text is written as UTF-8 and flushed at once, and
 * lines are read byte by byte from standard input. On a terminal, a prompt goes to standard error
 * first, and a hidden read turns echo off around the read while signal handlers stand ready to put
 * the terminal back if the program is ended at the prompt.
 */
#include "cli_io.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushing each write keeps standard output and standard error in order and makes a prompt
    // show before the read blocks.
    std::fflush(stream);
}

std::optional<QString> readStandardLine()
{
    std::string line;
    int c = 0;
    bool any = false;
    // any separates an empty line from the end of input: "\n" gives "", and nothing left gives
    // nullopt; a last line without a newline is still returned.
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (!any)
        return std::nullopt;
    // Dropping a trailing carriage return makes CRLF input give the same text as LF input.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// The terminal as it was before echo was turned off, put back also when a
// signal ends the program at the prompt.
termios g_savedTerminal{};

void restoreTerminalAndEnd(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    // Restoring the default action and raising the signal again ends the program as that signal
    // normally would.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::optional<QString> readHidden()
{
    // When standard input is not a terminal, tcgetattr fails and the line is read plainly.
    if (::tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
        return readStandardLine();
    const int caught[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};
    void (*previous[4])(int) = {};
    for (int i = 0; i < 4; ++i)
        previous[i] = std::signal(caught[i], restoreTerminalAndEnd);
    termios quiet = g_savedTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // ECHONL still echoes the newline, so the output that follows starts on a fresh line.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    auto line = readStandardLine();
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    for (int i = 0; i < 4; ++i)
        std::signal(caught[i], previous[i]);
    return line;
}

} // namespace

CliIo CliIo::standard()
{
    CliIo io;
    io.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
    io.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    io.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    // Colour depends only on standard output, and any non-empty NO_COLOR value turns it off.
    io.colour = io.outIsTerminal && qEnvironmentVariableIsEmpty("NO_COLOR");
    io.out = [](const QString &text) { write(stdout, text); };
    io.err = [](const QString &text) { write(stderr, text); };
    // The terminal flag is captured when the reader is built; off a terminal no prompt is written
    // and echo is ignored.
    io.readLine = [terminal = io.inIsTerminal](const QString &prompt, bool echo) -> std::optional<QString> {
        if (!terminal)
            return readStandardLine();
        write(stderr, prompt);
        return echo ? readStandardLine() : readHidden();
    };
    return io;
}
