// Support commands over the client core: settings file, saved accounts and the
// text encodings.
#include "Command.h"

#include "core/PasswordScrambler.h"
#include "core/SavedAccounts.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/TextCodecs.h"

#include <QFileInfo>

namespace {

using namespace movari;

// The eight keys of the settings file. Keys are found by substring search, so an
// unknown key would read or overwrite part of another one.
const QStringList SettingKeys = {"autoys", "OnTop", "ShowMessage", "HOOKS", "AutoHide", "ckdx", "kjqd", "ms"};

// Returns exit code 2 through cliUsageError and lists the accepted keys separated by spaces.
int unknownSetting(const QString& key) {
    return cliUsageError(QStringLiteral("unknown setting %1 (one of %2)").arg(key, SettingKeys.join(' ')));
}

// Dispatches on the first argument and the argument count; with no arguments the verb is an empty
// string and falls through to the usage message.
int settingsCommand(const CliContext& ctx) {
    const QString verb = ctx.args.value(0);
    SettingsFile file = SettingsFile::inProgramDirectory(ctx.home);
    if (verb == QLatin1String("get") && ctx.args.size() == 2) {
        // Checked before any file access because the file is searched by substring, so only the
        // listed keys get through.
        if (!SettingKeys.contains(ctx.args[1]))
            return unknownSetting(ctx.args[1]);
        // A missing file reads as empty values; one that is there but cannot be read is an error.
        bool ok = false;
        // ok is false both for a missing and for an unreadable file; only a non-empty lastError
        // tells the two apart.
        const QString line = file.joinedText(&ok);
        if (!ok && !file.lastError().isEmpty())
            return cliFileError(file.lastError());
        cliPrintLine(SettingsFile::valueIn(line, ctx.args[1]));
        return 0;
    }
    if (verb == QLatin1String("set") && ctx.args.size() == 3) {
        if (!SettingKeys.contains(ctx.args[1]))
            return unknownSetting(ctx.args[1]);
        // Exactly one character: "1" passes, while "" or "10" is a usage error with exit code 2.
        if (ctx.args[2].size() != 1)
            return cliUsageError(QStringLiteral("a setting's value is exactly one character"));
        QString created;
        // Makes sure the file exists before setValue; a non-empty created holds a failure text,
        // reported with exit code 1.
        Startup::ensureSettingsFile(ctx.home, &created);
        if (!created.isEmpty())
            return cliFileError(created);
        if (!file.setValue(ctx.args[1], ctx.args[2]))
            return cliFileError(file.lastError());
        // Echoes the whole stored line after the change, not just the one value.
        cliPrintLine(file.joinedText());
        return 0;
    }
    if (verb == QLatin1String("reset") && ctx.args.size() == 1) {
        // Replaces the stored line with the default one and then echoes it.
        if (!file.writeDefaultLine())
            return cliFileError(file.lastError());
        cliPrintLine(file.joinedText());
        return 0;
    }
    return cliUsageError(QStringLiteral("usage: settings get KEY | settings set KEY VALUE | settings reset"));
}

// Accepts only the single word list; any other argument list, including none, is a usage error.
int accountsCommand(const CliContext& ctx) {
    if (ctx.args != QStringList{QStringLiteral("list")})
        return cliUsageError(QStringLiteral("usage: accounts list"));
    SavedAccounts accounts(ctx.home);
    // A read-only command: a missing file means no accounts, and is not created
    // (the client's own reader would create it empty).
    if (!QFileInfo::exists(accounts.accountsPath())) {
        cliPrintLine(QString());
        return 0;
    }
    const IniListing listing = accounts.readListing(accounts.accountsPath());
    // A negative lineCount marks a read failure whose text is in errorText.
    if (listing.lineCount < 0)
        return cliFileError(listing.errorText);
    QStringList names;
    for (const auto& section : listing.sections)
        names << section.header.mid(1, section.header.size() - 2).trimmed();
    cliPrintLine(names.join(QLatin1Char(',')));
    return 0;
}

// Runs a one-argument text conversion and prints its result; any other argument count prints the
// usage with the command's name.
int oneText(const CliContext& ctx, const char* name, QString (*fn)(const QString&)) {
    if (ctx.args.size() != 1)
        return cliUsageError(QStringLiteral("usage: %1 TEXT").arg(QString::fromLatin1(name)));
    cliPrintLine(fn(ctx.args[0]));
    return 0;
}

int keyed(const CliContext& ctx, const char* name, QString (*fn)(const QString&, std::uint8_t)) {
    bool ok = false;
    // A missing second argument reads as an empty string, so toInt fails and ok stays false.
    const int key = ctx.args.value(1).toInt(&ok, 10);
    // The range matters because the key is then narrowed to one byte: "255" passes, while "256" or
    // "-1" is a usage error rather than a wrapped value.
    if (ctx.args.size() != 2 || !ok || key < 0 || key > 255)
        return cliUsageError(QStringLiteral("usage: %1 TEXT KEY (KEY 0..255)").arg(QString::fromLatin1(name)));
    cliPrintLine(fn(ctx.args[0], std::uint8_t(key)));
    return 0;
}

// These objects add their commands to main's registry during static initialisation, before main
// runs.
const CommandRegistration settingsReg("settings",
                                      "settings get KEY | settings set KEY VALUE | settings reset   read or change "
                                      "peizhi.ini (keys: autoys OnTop ShowMessage HOOKS AutoHide ckdx kjqd ms)",
                                      settingsCommand);
const CommandRegistration accountsReg("accounts", "accounts list   the saved accounts of movari.ini, comma-separated",
                                      accountsCommand);
const CommandRegistration scrambleReg("scramble", "scramble TEXT   encode a password as the saved accounts keep it",
                                      [](const CliContext& c) { return oneText(c, "scramble", ScramblePwd); });
const CommandRegistration unscrambleReg("unscramble", "unscramble TEXT   decode a password kept by the saved accounts",
                                        [](const CliContext& c) { return oneText(c, "unscramble", UnscramblePwd); });
const CommandRegistration
    jiamiReg("jiami", "jiami TEXT KEY   the password as sign-in sends it: each GBK code XOR KEY (0..255), in hex",
             [](const CliContext& c) { return keyed(c, "jiami", ly_jiami); });
const CommandRegistration
    xorhexReg("xorhex", "xorhex TEXT KEY   a value as the relay server gets it: the same XOR-and-hex rule as jiami",
              [](const CliContext& c) { return keyed(c, "xorhex", XorHex); });

} // namespace
