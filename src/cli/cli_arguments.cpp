/*
 * Reads the program's arguments into a CliCommand or a usage error, and builds the usage and help
 * texts, all from one ordered table of commands. Each table entry gives a command's kind, its
 * usage line, summary and details, whether it takes --json, and how many plain arguments it takes.
 * find looks a name up in that table for both the parser and the help texts. parseCliArguments
 * walks the arguments once: options wherever they appear until "--", then the first other word as
 * the command (or "help" followed by a topic), then the rest as plain arguments checked against
 * the entry's limits.
 */
#include "cli_arguments.h"

#include <QHash>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// One command's entry; json says whether --json is accepted once this command has been named.
struct CommandSpec {
    CliCommand::Kind kind;
    QString usage;
    QString summary;
    QString details;
    bool json = false;
    // How many plain arguments it takes: at least, at most.
    int minimum = 0;
    int maximum = 0;
};

// The list order is the order the overview help shows the commands in; the function-local static
// is built once, on the first call.
const QList<std::pair<QString, CommandSpec>> &commands()
{
    using K = CliCommand::Kind;
    static const QList<std::pair<QString, CommandSpec>> table{
        {u"status"_s,
         {K::status, u"korvi status [--json]"_s, u"Show the connection: stage, server, time, handshake, traffic"_s,
          u"Reads the tunnel's state without asking the network. --json writes one JSON object to standard "
          "output (see the README for its fields)."_s,
          true, 0, 0}},
        {u"connect"_s,
         {K::connect, u"korvi connect [SERVER]"_s, u"Connect to a server and wait until connected"_s,
          u"SERVER is a server's id, or its name or country in any case; without it, the chosen server. "
          "A server given here becomes the chosen one. Waits until the tunnel is up or has failed."_s,
          false, 0, 1}},
        {u"disconnect"_s,
         {K::disconnect, u"korvi disconnect"_s, u"Disconnect the tunnel"_s, {}, false, 0, 0}},
        {u"servers"_s,
         {K::servers, u"korvi servers [--json]"_s, u"List the servers; * marks the chosen one"_s,
          u"Loads the server list from the service. --json writes one JSON array to standard output."_s, true, 0,
          0}},
        {u"login"_s,
         {K::login, u"korvi login [EMAIL]"_s, u"Sign in"_s,
          u"The password is asked for without echo on a terminal, or read as one line from standard input "
          "when that is not a terminal. It is never taken from the command line. Without EMAIL it is asked "
          "for on a terminal."_s,
          false, 0, 1}},
        {u"logout"_s,
         {K::logout, u"korvi logout"_s, u"Sign out (this also disconnects the tunnel)"_s, {}, false, 0, 0}},
        {u"set"_s,
         {K::set, u"korvi set block-when-disconnected on|off"_s, u"Change a setting"_s,
          u"block-when-disconnected: while on, nothing leaves the machine other than through the tunnel, "
          "also when the tunnel drops."_s,
          false, 2, 2}},
    };
    return table;
}

// A linear search that hands back a copy of the entry; an unknown name gives nullopt, which
// callers turn into a usage error or the program's own usage.
std::optional<CommandSpec> find(const QString &name)
{
    for (const auto &[command, spec] : commands()) {
        if (command == name)
            return spec;
    }
    return std::nullopt;
}

bool isHelp(const QString &argument)
{
    return argument == u"-h"_s || argument == u"--help"_s;
}

bool isVerbose(const QString &argument)
{
    return argument == u"-v"_s || argument == u"--verbose"_s;
}

} // namespace

QString cliUsage(const QString &command)
{
    if (const auto spec = find(command))
        return u"Usage: "_s + spec->usage;
    return u"Usage: korvi [-v|--verbose] COMMAND [ARGUMENTS]"_s;
}

QString cliHelp(const QString &command)
{
    if (const auto spec = find(command)) {
        QString text = cliUsage(command) + u"\n\n"_s + spec->summary + u".\n"_s;
        if (!spec->details.isEmpty())
            text += u'\n' + spec->details + u'\n';
        return text;
    }
    QString text = cliUsage({}) + u"\n\nCommands:\n"_s;
    // Names are padded to 12 characters, so with "disconnect" (10) as the longest, every summary
    // starts in the same column.
    for (const auto &[name, spec] : commands())
        text += u"  "_s + name.leftJustified(12) + spec.summary + u'\n';
    text += u"\nOptions:\n"_s
            u"  -v, --verbose  also write the diagnostic lines to standard error\n"_s
            u"  -h, --help     show this help, or a command's with korvi COMMAND --help\n"_s
            u"  --version      show the version\n"_s
            u"\nExit status: 0 on success, 1 on failure, 2 on wrong usage.\n"_s;
    return text;
}

std::variant<CliCommand, CliUsageError> parseCliArguments(const QStringList &arguments)
{
    CliCommand result;
    QString name;
    std::optional<CommandSpec> spec;
    QStringList plain;
    bool help = false;
    bool optionsEnded = false;

    for (const QString &argument : arguments) {
        // A lone "-" has size 1, so it is taken as a word and not as an option; after "--",
        // dash-led words are also taken as words.
        if (!optionsEnded && argument.startsWith(u'-') && argument.size() > 1) {
            if (argument == u"--"_s) {
                optionsEnded = true;
            } else if (isVerbose(argument)) {
                result.verbose = true;
            } else if (isHelp(argument)) {
                help = true;
            } else if (argument == u"--version"_s && !spec) {
                result.kind = CliCommand::Kind::version;
                return result;
            } else if (argument == u"--json"_s && spec && spec->json) {
                result.json = true;
            } else {
                return CliUsageError{u"unknown option '"_s + argument + u'\'', name};
            }
            continue;
        }
        if (!spec) {
            // "help connect" sets help here, and the next word is checked and becomes the topic,
            // while spec stays empty.
            if (argument == u"help"_s && name.isEmpty()) {
                name = argument;
                help = true;
                continue;
            }
            if (name == u"help"_s) {
                if (!find(argument))
                    return CliUsageError{u"unknown command '"_s + argument + u'\'', {}};
                result.topic = argument;
                continue;
            }
            spec = find(argument);
            if (!spec)
                return CliUsageError{u"unknown command '"_s + argument + u'\'', {}};
            name = argument;
            continue;
        }
        plain << argument;
    }

    // Help is decided before any argument count is checked, so "connect a b --help" still gives
    // connect's help; -h with no command leaves the topic empty, which means the overview.
    if (help) {
        result.kind = CliCommand::Kind::help;
        if (spec)
            result.topic = name;
        return result;
    }
    if (!spec)
        return CliUsageError{u"no command given"_s, {}};
    // For example, "set block-when-disconnected" has 1 plain argument against a minimum of 2, so
    // it fails here.
    if (plain.size() < spec->minimum)
        return CliUsageError{u"missing argument"_s, name};
    // The entry at index maximum is the first extra word: "connect a b" has a maximum of 1, so the
    // error names 'b'.
    if (plain.size() > spec->maximum)
        return CliUsageError{u"unexpected argument '"_s + plain.at(spec->maximum) + u'\'', name};

    result.kind = spec->kind;
    if (spec->kind == CliCommand::Kind::set) {
        if (plain.at(0) != u"block-when-disconnected"_s)
            return CliUsageError{u"unknown setting '"_s + plain.at(0) + u'\'', name};
        if (plain.at(1) != u"on"_s && plain.at(1) != u"off"_s)
            return CliUsageError{u"the value must be on or off, not '"_s + plain.at(1) + u'\'', name};
        result.on = plain.at(1) == u"on"_s;
        return result;
    }
    // value(0) gives an empty string when no plain argument was given, which CliCommand reads as
    // "not given".
    result.argument = plain.value(0);
    return result;
}
