#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// One movari-cli subcommand. Each cmd_*.cpp file registers its commands with a
// static CommandRegistration, so adding a subcommand touches no shared file.
struct CliContext {
    QString home;     // program directory the command works on
    QStringList args; // arguments after the subcommand name
};

using CommandHandler = std::function<int(const CliContext&)>;

struct CommandRegistration {
    CommandRegistration(const char* name, const char* usage, CommandHandler handler);
};

// Writes one line of UTF-8 text to standard output.
void cliPrintLine(const QString& text);
// Writes an error line to standard error and returns the exit code 2.
int cliUsageError(const QString& text);
// A file could not be read or saved: writes the message to standard error and
// returns the exit code 1.
int cliFileError(const QString& text);
