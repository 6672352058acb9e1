#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where a command writes and reads: the process's standard streams, or a
// test's buffers.
struct CliIo {
    std::function<void(const QString &text)> out;
    std::function<void(const QString &text)> err;
    // Shows the prompt (on a terminal) and reads one line without its line
    // end; none at the end of the input. With `echo` off a terminal does not
    // show what is typed.
    std::function<std::optional<QString>(const QString &prompt, bool echo)> readLine;
    bool inIsTerminal = false;
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    // Colour on standard output: a terminal, and NO_COLOR not set.
    bool colour = false;

    // The process's standard streams.
    static CliIo standard();
};
