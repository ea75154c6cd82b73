/*
 * Entry point of movari-cli: commands registered by static objects in other files are collected in
 * a name-keyed map, the program directory is chosen, and the remaining arguments go to the chosen
 * handler. The map is a function-local static, so it exists whenever a registration constructor
 * first uses it, whatever the initialisation order across files. main strips --home, answers help,
 * checks the directory, then looks up the first word. The shared output helpers fix the exit
 * codes: 0 for success, 2 for usage errors, 1 for file errors.
 */
#include "Command.h"

#include "core/ProgramDirectory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>
#include <map>

namespace {

struct Entry {
    QString usage;
    CommandHandler handler;
};

std::map<QString, Entry>& registry() {
    static std::map<QString, Entry> commands;
    return commands;
}

void printUsage(std::FILE* to) {
    std::fputs("usage: movari-cli [--home DIR] COMMAND ...\n"
               "Support access to a MOVARI program directory (DIR, else $MOVARI_HOME, else the program's own).\n"
               "Commands:\n",
               to);
    // std::map keeps the names sorted, so commands are listed alphabetically.
    for (const auto& [name, entry] : registry())
        std::fprintf(to, "  %s\n", entry.usage.toUtf8().constData());
}

} // namespace

CommandRegistration::CommandRegistration(const char* name, const char* usage, CommandHandler handler) {
    registry()[QString::fromUtf8(name)] = Entry{QString::fromUtf8(usage), std::move(handler)};
}

void cliPrintLine(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed after each line so stdout output is not held back behind messages written to stderr.
    std::fflush(stdout);
}

int cliUsageError(const QString& text) {
    std::fprintf(stderr, "movari-cli: %s\n", text.toUtf8().constData());
    return 2;
}

int cliFileError(const QString& text) {
    std::fprintf(stderr, "movari-cli: %s\n", text.toUtf8().constData());
    return 1;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The commands print the core's file failures themselves; its log lines
    // would repeat them (QT_LOGGING_RULES can still turn them on).
    QLoggingCategory::setFilterRules(QStringLiteral("movari.core.warning=false\nmovari.core.info=false"));
    QStringList args = app.arguments().mid(1);

    // --home DIR may stand anywhere; it overrides $MOVARI_HOME.
    QString home;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home")) {
            if (i + 1 >= args.size())
                return cliUsageError(QStringLiteral("--home needs a directory"));
            home = args[i + 1];
            // Removes the option and its value; the break means only the first --home is taken,
            // and a later one reaches the command as an ordinary argument.
            args.remove(i, 2);
            break;
        }
    }
    // Help is answered before the directory is checked, so it works without a program directory.
    if (args.value(0) == QLatin1String("--help") || args.value(0) == QLatin1String("-h") ||
        args.value(0) == QLatin1String("help")) {
        printUsage(stdout);
        return 0;
    }
    if (args.isEmpty()) {
        printUsage(stderr);
        return 2;
    }
    if (home.isEmpty())
        home = movari::programDirectory();
    if (!QFileInfo(home).isDir())
        return cliUsageError(QStringLiteral("no program directory at %1").arg(home));

    // Two-word commands ("settings get") are registered under their first word
    // and read the rest themselves.
    const auto it = registry().find(args.first());
    if (it == registry().end())
        return cliUsageError(QStringLiteral("unknown command %1 (movari-cli --help lists them)").arg(args.first()));
    // Handlers see only the words after the command name.
    CliContext ctx{home, args.mid(1)};
    return it->second.handler(ctx);
}
